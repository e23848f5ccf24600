qw_bench(editor_lists ${CMAKE_CURRENT_LIST_DIR}/lists_bench.cpp qw-editor)
