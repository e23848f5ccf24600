qw_bench(editor_typing ${CMAKE_CURRENT_LIST_DIR}/typing_bench.cpp qw-editor)
