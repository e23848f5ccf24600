qw_bench(editor_reader ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cpp qw-editor)
