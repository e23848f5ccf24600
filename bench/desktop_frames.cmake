qw_bench(desktop_frames ${CMAKE_CURRENT_LIST_DIR}/frames_bench.cpp qw-doc)
add_dependencies(bench_desktop_frames quenwick)
target_compile_definitions(bench_desktop_frames PRIVATE QW_QUENWICK="$<TARGET_FILE:quenwick>")

# The bare window the first frame is measured against.
pkg_check_modules(BARE_SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE PkgConfig::BARE_SDL2)
add_dependencies(bench_desktop_frames bare_window)
target_compile_definitions(bench_desktop_frames
                           PRIVATE QW_BARE_WINDOW="$<TARGET_FILE:bare_window>")
