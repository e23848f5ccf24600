qw_bench(gui_splash ${CMAKE_CURRENT_LIST_DIR}/splash_bench.cpp qw-gui)
