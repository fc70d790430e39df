#!/usr/bin/env bash
# Builds and runs every test. Under CI it also runs the suite under ASan/UBSan and the
# threaded tests (timer, devices, link) under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

build_and_test() {  # dir, cmake options..., then -- ctest options
    local dir=$1; shift
    local cmake_opts=() ctest_opts=()
    while [[ $# -gt 0 && $1 != "--" ]]; do cmake_opts+=("$1"); shift; done
    [[ $# -gt 0 ]] && shift
    ctest_opts=("$@")
    cmake -S . -B "$dir" -G Ninja "${cmake_opts[@]}" >/dev/null
    cmake --build "$dir" -j "$jobs"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${ctest_opts[@]}"
}

build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ "${CI:-}" == "true" || "${VELL_TEST_SANITIZERS:-}" == "1" ]]; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
        build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DVELL_SANITIZE=ON
    build_and_test build-tsan -DCMAKE_BUILD_TYPE=Debug -DVELL_TSAN=ON -- -L threads
fi
