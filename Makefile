# The project's commands. Each one installs what is missing first.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
REL_DIR := build/release
TSAN_DIR := build/tsan
# A compiler cache speeds up rebuilds where one is installed; nothing needs it.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: deps test bench run tsan configure-test configure-release clean

deps:
	@bash scripts/install-deps

configure-test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQW_SANITIZE=ON -DQW_WERROR=ON $(LAUNCHER) >/dev/null

configure-release: deps
	@cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(LAUNCHER) >/dev/null

test: configure-test
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

bench: configure-release
	cmake --build $(REL_DIR) -j $(JOBS) --target benchmarks
	@for b in $(REL_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# The threaded tests (the layout's, the band threads') under ThreadSanitizer, in a build of their
# own (not part of test).
TSAN_TESTS := ParallelFor.*:ShapeCache.ThreadsFindWhatAnotherShapedAndFacesAreShared:ShapeCache.ThreadsShareWhatTheyShape:ShapeCache.ThreadsFillingAndEmptyingItAtOnceGetWhatShapingGives:HyphenCache.ThreadsShareWhatTheyHyphenate:Typesetter.LayoutOnManyThreads*:LayoutThreads.*:RunShape.ThreadsShareOneCopy:RowBands.*

tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_TSAN=ON -DQW_WERROR=ON $(LAUNCHER) >/dev/null
	cmake --build $(TSAN_DIR) -j $(JOBS) --target qw-layout_tests qw-gui_tests
	for t in qw-layout/qw-layout_tests qw-gui/qw-gui_tests; do \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" QW_TEST_RUN=1 \
	    setarch $$(uname -m) -R $(TSAN_DIR)/$$t --gtest_filter='$(TSAN_TESTS)' || exit 1; done

run: configure-release
	cmake --build $(REL_DIR) -j $(JOBS) --target quenwick
	$(REL_DIR)/qw-desktop/quenwick

clean:
	rm -rf build
