qw_bench(layout_paragraphs ${CMAKE_CURRENT_LIST_DIR}/paragraphs_bench.cpp qw-layout)
