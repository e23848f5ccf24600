qw_bench(editor_analytics ${CMAKE_CURRENT_LIST_DIR}/analytics_bench.cpp qw-editor)
