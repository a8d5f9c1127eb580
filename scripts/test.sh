#!/usr/bin/env bash
# Builds everything and runs every suite: the format check, unit, backend and end-to-end tests,
# the same again under AddressSanitizer and UndefinedBehaviorSanitizer, the platform and package
# suites under ThreadSanitizer, the fuzz targets for a bounded time, and the Windows program's
# suites under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-dependencies.sh

run_suite() {  # build folder, then extra CMake options
  local folder=$1
  shift
  cmake -S . -B "$folder" -DORVEL_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build "$folder" -j"$jobs"
  ctest --test-dir "$folder" --output-on-failure -j"$jobs"
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON
# The threaded parts (the pipe pumps, the cancel loop) under ThreadSanitizer.
cmake -S . -B build/thread -DCMAKE_BUILD_TYPE=Debug -DORVEL_THREAD_SANITIZER=ON \
  -DORVEL_WARNINGS_AS_ERRORS=ON >/dev/null
threaded_suites=(platform/orvel_platform_tests platform/contract/orvel_contract_tests
  package/orvel_package_tests package/orvel_package_backend_tests)
cmake --build build/thread -j"$jobs" --target "${threaded_suites[@]##*/}"
for suite in "${threaded_suites[@]}"; do
  TSAN_OPTIONS=halt_on_error=1 "build/thread/tests/$suite"
done
# The fuzz targets need clang's libFuzzer; only their own tests run in that build.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_FUZZ=ON \
  -DORVEL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/fuzz -j"$jobs"
ctest --test-dir build/fuzz --output-on-failure -L fuzz
if [ -x tests/windows/run.sh ]; then
  tests/windows/run.sh
fi
