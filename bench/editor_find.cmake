qw_bench(editor_find ${CMAKE_CURRENT_LIST_DIR}/find_bench.cpp qw-editor)
