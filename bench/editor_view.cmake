qw_bench(editor_view ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp qw-editor)
