qw_bench(typesetter typesetter_bench.cpp qw-layout)
