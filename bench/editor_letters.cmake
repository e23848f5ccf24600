qw_bench(editor_letters ${CMAKE_CURRENT_LIST_DIR}/letters_bench.cpp qw-editor)
qw_bench(editor_letter_line ${CMAKE_CURRENT_LIST_DIR}/letter_line_bench.cpp qw-editor)
qw_bench(editor_writing_back ${CMAKE_CURRENT_LIST_DIR}/writing_back_bench.cpp qw-editor)
