qw_bench(gui_stack ${CMAKE_CURRENT_LIST_DIR}/stack_bench.cpp qw-gui)
