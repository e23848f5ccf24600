qw_bench(typesetter typesetter_bench.cpp qw-layout)
# The novel's pieces are built as the layout tests build them.
target_include_directories(bench_typesetter PRIVATE ${CMAKE_SOURCE_DIR}/tests)
