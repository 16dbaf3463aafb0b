# The two commands a fresh machine needs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps run test bench demo build-release build-debug clean format

deps:
	@scripts/install-deps

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-debug: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

run: build-release
	build/release/bin/zentoba-launcher

test: build-debug
	cd build/debug && ctest --output-on-failure -j $(JOBS)

# Both programs against loopback stand-ins for every server, in a program folder of their own.
demo: build-release
	build/release/tests/zentoba-demo-peers

bench: build-release
	@for b in build/release/bench/*; do [ -x "$$b" ] && "$$b"; done; true

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
