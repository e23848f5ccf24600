qw_bench(gui_marble ${CMAKE_CURRENT_LIST_DIR}/marble_bench.cpp qw-gui)
