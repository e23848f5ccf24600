qw_bench(pdf_export ${CMAKE_CURRENT_LIST_DIR}/pdf_bench.cpp qw-pdf qw-convert)

# Not a benchmark: the novel's PDF written both ways for bench/compare_novel_pdfs.sh.
add_executable(novel_pdfs ${CMAKE_CURRENT_LIST_DIR}/novel_pdfs.cpp)
target_link_libraries(novel_pdfs PRIVATE qw-pdf qw-convert)
target_compile_definitions(novel_pdfs PRIVATE QW_BENCH_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
target_compile_options(novel_pdfs PRIVATE ${QW_WARNINGS})
