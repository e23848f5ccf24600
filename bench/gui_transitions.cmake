qw_bench(gui_transitions ${CMAKE_CURRENT_LIST_DIR}/transitions_bench.cpp qw-gui)
