# The two commands of the README; everything else lives in scripts/.
.PHONY: run test deps bench fuzz

run:
	scripts/install-deps.sh
	scripts/run.sh

test:
	scripts/install-deps.sh
	scripts/test.sh

bench:
	scripts/install-deps.sh
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELL_BENCH=ON -DVELL_TESTS=OFF
	cmake --build build-bench -j $$(nproc)

fuzz:
	scripts/install-deps.sh --fuzz
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELL_FUZZ=ON
	cmake --build build-fuzz -j $$(nproc)
