#!/usr/bin/env bash
# Installs the Debian packages that building and testing lzhfilter need, and
# only those that are missing. Runs as root (or through sudo when it is
# available); does nothing, not even a package-list update, when everything
# is installed already.
#
#   scripts/install-deps.sh [--minimal]
#
# --minimal: only what building the library, the host kit and lzhview needs
# (a compiler, CMake, CLI11, fmt), not the tests, benchmarks, sanitizers and
# valgrind.
set -euo pipefail

minimal=(build-essential cmake g++ libcli11-dev libfmt-dev)
packages=(
  "${minimal[@]}"
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  pkg-config man-db
  libdeflate-dev libdeflate-tools
)
case "${1:-}" in
  --minimal) packages=("${minimal[@]}") ;;
  "") ;;
  *)
    echo "usage: scripts/install-deps.sh [--minimal]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

as_root=()
if ((EUID != 0)); then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "install-deps: missing packages (${missing[*]}) and not root" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
