qw_bench(editor_preview ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp qw-editor)
