qw_bench(editor_scrapbook ${CMAKE_CURRENT_LIST_DIR}/scrapbook_bench.cpp qw-editor)
