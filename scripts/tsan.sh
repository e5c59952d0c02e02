#!/bin/sh
# Builds the library, thread_tests, cli_tests and lzhview with ThreadSanitizer
# (in build-tsan, or the folder given) and runs the test of contexts on
# threads, lzhview's tests of a large member written behind the filter (one
# job) and of the sink that writes it, then lzhview extracting with several
# jobs into a folder (twice, the second time replacing every file) and to
# standard output, and testing: any race report fails it.
#
#   scripts/tsan.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}
jobs=${JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -DLZH_SANITIZE=thread >/dev/null
cmake --build "$build" -j"$jobs" --target thread_tests cli_tests lzhview >/dev/null
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
"$build/bin/thread_tests"
"$build/bin/cli_tests" --gtest_filter='LargeMember.*:MemberSink.*:MemberPipeline.*' --gtest_brief=1

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
lzhview() { "$build/bin/lzhview" --library "$build/lib/liblzhfilter.so" "$@"; }
for archive in "$root"/tests/fixtures/lh5_l1.lzh "$root"/tests/fixtures/lh7_l2.lzh "$root"/samples/sample.lzh; do
  name=$(basename "$archive")
  lzhview extract -j 4 "$archive" -C "$out/$name"
  lzhview extract -j 4 --force "$archive" -C "$out/$name"
  lzhview extract -j 4 --stdout "$archive" >/dev/null
  lzhview test -q -j 4 "$archive"
done
echo "tsan.sh: thread_tests and lzhview with several jobs ran without a race report"
