qw_bench(editor_memory ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp qw-editor)
