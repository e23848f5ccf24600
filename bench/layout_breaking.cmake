qw_bench(layout_breaking breaking_bench.cpp qw-layout)
