#!/bin/sh
# Builds the library and thread_tests with ThreadSanitizer in build-tsan and
# runs the test of contexts on threads: any race report fails it.
#
#   scripts/tsan.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-tsan
jobs=${JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -DLZH_SANITIZE=thread >/dev/null
cmake --build "$build" -j"$jobs" --target thread_tests >/dev/null
TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1" "$build/bin/thread_tests"
