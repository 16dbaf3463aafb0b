# The two commands a fresh machine needs: `make run` and `make test`. Each target builds only
# what it runs.
JOBS ?= $(shell nproc)

.PHONY: deps run test bench demo fuzz configure-release build-debug clean format

deps:
	@scripts/install-deps

configure-release: deps
	@cmake --preset release >/dev/null

build-debug: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

# Zentoba Launcher against the real servers: it needs their host names in the program folder's
# Zentoba_settings.ini and an owner's account to sign in with (`make demo` needs neither).
run: configure-release
	@cmake --build --preset release -j $(JOBS) --target programs
	build/release/bin/zentoba-launcher

test: build-debug
	cd build/debug && ctest --output-on-failure -j $(JOBS)

# Both programs against loopback stand-ins for every server, in a program folder of their own.
demo: configure-release
	@cmake --build --preset release -j $(JOBS) --target zentoba-demo-peers
	build/release/tests/zentoba-demo-peers

bench: configure-release
	@cmake --build --preset release -j $(JOBS) --target benchmarks
	@for b in build/release/bench/bench_*; do "$$b" || exit 1; done

# libFuzzer over every reply reader (clang, ASan + UBSan): each target FUZZ_SECONDS (60),
# FUZZ_JOBS (1) at a time. Not part of `make test`, which needs no clang.
fuzz:
	@scripts/install-deps --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-fuzz

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
