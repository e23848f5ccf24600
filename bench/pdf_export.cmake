qw_bench(pdf_export ${CMAKE_CURRENT_LIST_DIR}/pdf_bench.cpp qw-pdf qw-convert)
