#!/usr/bin/env bash
# The project's layers, checked over the #include "..." lines of every source:
# no file includes one of a higher layer, or one of a layer it may not reach,
# and no two units (a header with its source file) include each other, not
# even round a longer ring. Exits 1 on any finding, listing each one.
#   scripts/check-layers.sh            check
#   scripts/check-layers.sh --report   list the findings, exit 0
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'PY'
import os, re, sys

# Bottom to top. Each layer: its name, the paths it holds (a folder ends in
# '/', a unit is a path without its extension, matched as a prefix), and the
# layers below it that it may include; None means all of them. A path goes to
# the first layer that names it, so a file named on its own comes before its
# folder.
LAYERS = [
    # the heap and the host core library's stand-in: the standard library only
    ("platform", ["platform/"], []),
    # the public header: what a host sees
    ("interface", ["include/lzhfilter/host_interface.h"], []),
    # the per-archive record the whole filter works on, and the calls to the host
    ("context", ["filter/filter_context.h", "filter/member_record.h", "filter/host_calls",
                 "filter/header_crc.h", "filter/stack_guard", "filter/raise_exception"], None),
    # what every decoder shares: bit reader, window copies, table build, tree
    # walk; never the frame, never a call to the host but the bit reader's reads
    ("decoding", ["decoding/"], ["platform", "interface", "context"]),
    # the window as the frame writes it (flushes, progress, long copies) and the
    # frame's state in locals, for the frame and the methods' fast loops
    ("window", ["extract/frame_window", "extract/progress_report.h"], None),
    # the method decoders
    ("methods", ["huffman/", "extract/larc_methods", "extract/larc_codes.h", "extract/lz5_preset.h"], None),
    # the frame that runs a member's decoder, and the stored copy beside it
    ("frame", ["extract/method_table.h", "extract/decoder_frame", "extract/stored_copy"], None),
    # members: headers read, listed, extracted; the self-extracting scan
    ("members", ["archive/", "extract/", "filter/self_extracting_scan"], None),
    # the entry points, open and close, the working buffers
    ("entry", ["filter/"], None),
    # the CRC-16 of the format, a header of the host's that the kit shares
    ("hostcrc", ["host/crc16.h"], []),
    # the host kit: member headers read again for hosts, with the filter's parser
    ("kit", ["kit/", "include/lzhfilter/lzhkit.h"], ["platform", "interface", "members", "hostcrc"]),
    # host-side code reaches the filter only through the public header and the kit
    ("host", ["host/"], ["interface", "hostcrc"]),
    ("cli", ["cli/"], ["interface", "kit", "hostcrc", "host"]),
    # what tests, benchmarks and fuzz targets share
    ("testkit", ["testkit/"], None),
    ("tools", ["bench/", "fuzz/"], None),
    ("tests", ["tests/"], None),
]

SOURCE_DIRS = ["include", "platform", "filter", "decoding", "huffman", "extract", "archive", "kit",
               "host", "cli", "testkit", "bench", "fuzz", "tests", "examples"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
index = {name: i for i, (name, _, _) in enumerate(LAYERS)}


def layer_of(path):
    for name, holds, _ in LAYERS:
        for held in holds:
            if held.endswith("/") and path.startswith(held):
                return name
            if not held.endswith("/") and (path == held or os.path.splitext(path)[0] == held):
                return name
    return None


def unit(path):
    return os.path.splitext(path)[0]


files = []
for top in SOURCE_DIRS:
    for root, _, names in os.walk(top):
        for n in names:
            if n.endswith((".h", ".hpp", ".c", ".cc", ".cpp")):
                files.append(os.path.join(root, n))
files.sort()

findings = []
edges = {}
for path in files:
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    mine = layer_of(path)
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = m.group(1)
        if not os.path.exists(target) and os.path.exists(os.path.join("include", target)):
            target = os.path.join("include", target)  # the public headers
        if not os.path.exists(target):
            continue  # a header of the folder itself, by its bare name, or generated
        theirs = layer_of(target)
        if unit(target) != unit(path):
            edges.setdefault(unit(path), set()).add(unit(target))
        if mine is None or theirs is None or mine == theirs:
            continue
        reach = LAYERS[index[mine]][2]
        if index[theirs] > index[mine]:
            findings.append(f"{path}:{number}: {mine} includes {target} of the higher layer {theirs}")
        elif reach is not None and theirs not in reach:
            findings.append(f"{path}:{number}: {mine} may not include {target} ({theirs})")

# Units that include each other, directly or round a ring (strongly connected
# components of the include graph of units).
order, low, stack, on_stack, rings = {}, {}, [], set(), []
sys.setrecursionlimit(10000)


def visit(v):
    order[v] = low[v] = len(order)
    stack.append(v)
    on_stack.add(v)
    for w in edges.get(v, ()):
        if w not in order:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on_stack:
            low[v] = min(low[v], order[w])
    if low[v] == order[v]:
        ring = []
        while True:
            w = stack.pop()
            on_stack.discard(w)
            ring.append(w)
            if w == v:
                break
        if len(ring) > 1:
            rings.append(sorted(ring))


for v in sorted(edges):
    if v not in order:
        visit(v)
for ring in rings:
    findings.append("units that include each other: " + " <-> ".join(ring))

for line in findings:
    print(line)
if findings and "--report" not in sys.argv[1:]:
    print(f"check-layers: {len(findings)} finding(s)", file=sys.stderr)
    sys.exit(1)
if not findings:
    print("check-layers: every include points down, no units include each other")
PY
