qw_bench(editor_letters ${CMAKE_CURRENT_LIST_DIR}/letters_bench.cpp qw-editor)
