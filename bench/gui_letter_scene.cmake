qw_bench(gui_letter_scene ${CMAKE_CURRENT_LIST_DIR}/letter_scene_bench.cpp qw-gui)
