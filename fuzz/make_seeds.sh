#!/bin/sh
# Builds the seed corpora of the fuzz targets from the project's archives:
# every fixture and sample, behind 8-byte control prefixes (the first byte's
# low bit picks file type 1814, all eight seed the target's random choices),
# each archive behind a small program part, as a self-extracting file, and
# each archive's first member alone with the end byte (small seeds run fast).
#
#   fuzz/make_seeds.sh [OUTPUT_DIR]     (default: build-fuzz/seeds)
# writes OUTPUT_DIR/fuzz_listing/ and OUTPUT_DIR/fuzz_extraction/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz/seeds}

# Control prefixes, as octal escapes for printf: plain with no faults drawn,
# plain with faults, self-extracting.
prefix_plain='\000\000\000\000\000\000\000\000'
prefix_faults='\002\107\063\021\245\031\377\007'
prefix_sfx='\001\000\000\000\000\000\000\000'

for target in fuzz_listing fuzz_extraction; do
  dir=$out/$target
  rm -rf "$dir"
  mkdir -p "$dir"
  for archive in "$root"/tests/fixtures/*.lzh "$root"/samples/*.lzh; do
    name=$(basename "$archive" .lzh)
    { printf "$prefix_plain"; cat "$archive"; } >"$dir/$name"
    { printf "$prefix_faults"; cat "$archive"; } >"$dir/$name.faults"
    # A program part of 100 bytes that holds no header shape, then the archive.
    { printf "$prefix_sfx"; printf 'MZ'; head -c 98 /dev/zero; cat "$archive"; } >"$dir/$name.sfx"
    # A program part of 6,000 bytes: the archive is found beyond the first 4,096.
    { printf "$prefix_sfx"; printf 'MZ'; head -c 5998 /dev/zero; cat "$archive"; } >"$dir/$name.late.sfx"
    python3 - "$archive" "$dir/$name.first" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
# Level 0/1: byte 0 is the header size less 2; level 2: bytes 0..1 are the
# header's total. Packed size at bytes 7..10 (level 1 counts its extended
# headers in it); the level at byte 20.
level = data[20]
packed = int.from_bytes(data[7:11], 'little')
header = int.from_bytes(data[0:2], 'little') if level == 2 else data[0] + 2
end = min(len(data), header + packed)
open(sys.argv[2], 'wb').write(bytes(8) + data[:end] + b'\0')
PY
  done
done
echo "seeds in $out: $(ls "$out/fuzz_listing" | wc -l) per target"
