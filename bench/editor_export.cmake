qw_bench(editor_export ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp qw-editor)
