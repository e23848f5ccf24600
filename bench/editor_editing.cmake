qw_bench(editor_editing ${CMAKE_CURRENT_LIST_DIR}/editing_bench.cpp qw-editor)
