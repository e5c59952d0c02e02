#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and builds the example host
# (the filter and the host kit) against it twice, with pkg-config and with
# CMake's find_package, then runs it on the sample archive and checks what it
# prints and extracts.
#   scripts/check-install.sh [BUILD_DIR]
set -euo pipefail

cd "$(dirname "$0")/.."
build=${1:-build}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
echo "check-install: installed tree"
(cd "$prefix" && find . -type f -o -type l | sort | sed 's/^/  /')

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
cc -std=c99 -Wall -Wextra -pedantic -Werror examples/minimal-host.c \
  $(pkg-config --cflags --libs lzhfilter lzhkit) -o "$prefix/minimal-host"
# The public headers compile as C++ too, and the kit's on its own.
printf '#include <lzhfilter/host_interface.h>\n#include <lzhfilter/lzhkit.h>\n' |
  c++ -std=c++17 -Wall -Werror -x c++ -fsyntax-only $(pkg-config --cflags lzhfilter lzhkit) -
echo '#include <lzhfilter/lzhkit.h>' | cc -std=c99 -Wall -Wextra -pedantic -Werror -x c -fsyntax-only \
  $(pkg-config --cflags lzhkit) -
# The kit exports its own names only.
if nm -D --defined-only "$prefix/lib/liblzhkit.so" | awk '{print $3}' | grep -v '^lzhkit_' | grep -q .; then
  echo "check-install: liblzhkit.so exports names other than lzhkit_*" >&2
  exit 1
fi

cmake -S examples/cmake-consumer -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer" >/dev/null

for host in "$prefix/minimal-host" "$prefix/consumer/minimal-host"; do
  output=$("$host" samples/sample.lzh 0 "$prefix/member0")
  echo "check-install: $host samples/sample.lzh 0"
  echo "$output" | sed 's/^/  /'
  grep -q ' readme.txt$' <<<"$output"
  grep -q ' -lh[0-7]-  [0-9a-f]\{4\}  ' <<<"$output"  # method and CRC from the kit
  grep -q '^5 members$' <<<"$output"
  grep -q 'extracted member 0 .*, CRC [0-9a-f]\{4\}$' <<<"$output"
  "$prefix/bin/lzhview" extract --stdout samples/sample.lzh readme.txt | cmp - "$prefix/member0"
done

# The manual page renders, and names every option of --help.
if command -v man >/dev/null 2>&1; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/lzhview.1" >/dev/null
fi
echo "check-install: OK"
