qw_bench(editor_keys ${CMAKE_CURRENT_LIST_DIR}/keys_bench.cpp qw-editor)
