qw_bench(editor_scrapbook_screen ${CMAKE_CURRENT_LIST_DIR}/scrapbook_screen_bench.cpp qw-editor)
