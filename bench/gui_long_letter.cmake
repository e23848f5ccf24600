qw_bench(gui_long_letter ${CMAKE_CURRENT_LIST_DIR}/long_letter_bench.cpp qw-gui)
