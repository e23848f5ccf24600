qw_bench(editor_limits_save ${CMAKE_CURRENT_LIST_DIR}/limits_save_bench.cpp qw-editor)
