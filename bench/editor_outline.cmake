qw_bench(editor_outline ${CMAKE_CURRENT_LIST_DIR}/outline_bench.cpp qw-editor qw-convert)
