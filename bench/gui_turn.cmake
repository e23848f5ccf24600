qw_bench(gui_turn ${CMAKE_CURRENT_LIST_DIR}/turn_bench.cpp qw-gui)
