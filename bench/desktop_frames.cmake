qw_bench(desktop_frames ${CMAKE_CURRENT_LIST_DIR}/frames_bench.cpp qw-doc)
add_dependencies(bench_desktop_frames quenwick)
target_compile_definitions(bench_desktop_frames PRIVATE QW_QUENWICK="$<TARGET_FILE:quenwick>")
