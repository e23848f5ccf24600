qw_bench(layout_shaping ${CMAKE_CURRENT_LIST_DIR}/shaping_bench.cpp qw-layout)
