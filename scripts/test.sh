#!/usr/bin/env bash
# Builds lzhfilter and runs every test: README's second command.
#   scripts/test.sh [BUILD_DIR [extra cmake arguments...]]
set -euo pipefail

cd "$(dirname "$0")/.."
build=${1:-build}
shift || true

scripts/install-deps.sh
cmake -S . -B "$build" -DLZH_TESTS=ON -DLZH_BENCH=ON "$@"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j4
