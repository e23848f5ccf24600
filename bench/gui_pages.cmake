qw_bench(gui_pages ${CMAKE_CURRENT_LIST_DIR}/pages_bench.cpp qw-gui)
