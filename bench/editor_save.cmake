qw_bench(editor_save ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp qw-editor)
