qw_bench(convert_docx ${CMAKE_CURRENT_SOURCE_DIR}/docx_bench.cpp qw-convert)
