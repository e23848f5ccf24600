qw_bench(editor_open ${CMAKE_CURRENT_LIST_DIR}/open_bench.cpp qw-editor)
