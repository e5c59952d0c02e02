#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz and runs each for
# SECONDS (default 120) on its seed corpus, with the LZH dictionary.
# Exits non-zero when a target finds a crash, a hang, a leak or a broken
# promise; the input that shows it is left in build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh [SECONDS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
build=$root/build-fuzz
jobs=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DLZH_FUZZ=ON -DLZH_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_listing fuzz_extraction >/dev/null
"$root/fuzz/make_seeds.sh" "$build/seeds" >/dev/null

status=0
for target in fuzz_listing fuzz_extraction; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "== $target: ${seconds}s"
  # New inputs go to the working corpus; the seeds stay as made.
  if ! "$build/bin/$target" "$corpus" "$build/seeds/$target" \
      -dict="$root/fuzz/lzh.dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
      >"$build/$target.log" 2>&1; then
    echo "$target: FINDING, see $build/$target.log and $findings/"
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' "$build/$target.log" || true
done
exit $status
