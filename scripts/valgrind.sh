#!/bin/sh
# Runs the test programs under valgrind's memcheck: any invalid access, use
# of uninitialised memory or leak fails the run. The damage sweep runs on a
# few archives only (all of them take too long under valgrind; the sanitizer
# build runs them all), and the thread test is left to ThreadSanitizer.
# About 75 seconds after the build (the programs run one after another).
#
#   scripts/valgrind.sh [BUILD_DIR]     (default: build, configured and built here)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
jobs=${JOBS:-$(nproc)}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

# Of the sweeps, a few archives of different methods and levels.
sweep='Fixtures/DamageSweep.*/lh0_l1:Fixtures/DamageSweep.*/lh1_l0:Fixtures/DamageSweep.*/lh3_l2'
sweep=$sweep':Fixtures/DamageSweep.*/lh5_l2:Fixtures/DamageSweep.*/lh7_l0:Fixtures/DamageSweep.*/lz5_l1'
sweep=$sweep':Fixtures/DamageSweep.*/lzs_l0:Fixtures/DamageSweep.*/names_sjis_l1:Fixtures/DamageSweep.*/sample'
sweep=$sweep':Fixtures/DamageSweep.*/built_forms_and_methods'
sweep=$sweep':Fixtures/StreamFaultSweep.*/lh0_l2_*:Fixtures/StreamFaultSweep.*/lh6_l0_*'
sweep=$sweep':Fixtures/StreamFaultSweep.*/names_utf8_l1_*:Fixtures/StreamFaultSweep.*/sample_*'

# run PROGRAM FILTER: one program under memcheck, its log beside the build.
status=0
run() {
  name=$(basename "$1")
  echo "== $name $2"
  start=$(date +%s)
  if ! valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
      --suppressions="$root/scripts/valgrind.supp" --quiet \
      "$1" --gtest_filter="$2" --gtest_brief=1 >>"$build/valgrind-$name.log" 2>&1; then
    echo "$name: FAILED, see $build/valgrind-$name.log"
    status=1
  fi
  echo "   $(($(date +%s) - start)) s"
}

for program in "$build"/bin/*_tests; do
  rm -f "$build/valgrind-$(basename "$program").log"
  case $(basename "$program") in
    thread_tests) ;;
    robustness_tests) run "$program" '-Fixtures/*Sweep.*'; run "$program" "$sweep" ;;
    *) run "$program" '*' ;;
  esac
done
exit $status
