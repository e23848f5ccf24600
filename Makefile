# The project's commands. Each one installs what is missing first.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
REL_DIR := build/release

.PHONY: deps test bench run configure-test configure-release clean

deps:
	@bash scripts/install-deps

configure-test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQW_SANITIZE=ON -DQW_WERROR=ON >/dev/null

configure-release: deps
	@cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

test: configure-test
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

bench: configure-release
	cmake --build $(REL_DIR) -j $(JOBS) --target benchmarks
	@for b in $(REL_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

run: configure-release
	cmake --build $(REL_DIR) -j $(JOBS) --target quenwick
	$(REL_DIR)/qw-desktop/quenwick

clean:
	rm -rf build
