qw_bench(gui_letters_screen ${CMAKE_CURRENT_LIST_DIR}/letters_screen_bench.cpp qw-gui)
