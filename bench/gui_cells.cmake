qw_bench(gui_cells ${CMAKE_CURRENT_LIST_DIR}/cells_bench.cpp qw-gui)
