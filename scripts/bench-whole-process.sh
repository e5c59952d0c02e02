#!/usr/bin/env bash
# Whole-process speed: for each benchmark archive, RUNS interleaved rounds of
#   lzhview extract --stdout ARCHIVE >/dev/null        (its default jobs)
#   lzhview extract -j 1 --stdout ARCHIVE >/dev/null   (one member at a time)
#   bsdtar -xOf ARCHIVE >/dev/null
#   7zz t ARCHIVE
#   lhasa -pq ARCHIVE >/dev/null
# each tool only where it reads the method (found by a first, untimed run:
# it must exit 0 and, where it writes, give back every byte). Prints the
# median wall time of each tool and our speed against the fastest other tool
# (its median divided by ours: 3.00x means three times as fast), with its
# default jobs and with one, and lzhview's peak resident memory (default
# jobs). -lh2- and -lh3-, which none of the others reads, are held against
# lzhview's own -lh1- time.
#
# Then one large member: for an archive of a single 40,000,000-byte member
# (bench/make_single_member.sh), RUNS interleaved rounds of
#   lzhview extract --stdout single-METHOD.lzh >/dev/null
#   libdeflate-gunzip -c single.gz >/dev/null          (the same bytes, gzip -6)
#   bsdtar -xOf single-METHOD.lzh >/dev/null
#   lzhview extract --stdout single-METHOD.lzh | cat >/dev/null
#   bsdtar -xOf single-METHOD.lzh | cat >/dev/null     (through a pipe)
# and the best (least) user CPU and wall time of each over the rounds, with
# lzhview's user CPU against libdeflate-gunzip's and its wall time against
# bsdtar's (0.50 means half of it), to /dev/null and through a pipe (where
# lzhview's bytes are written behind the filter, by a thread of their own);
# beside them the best user and system CPU together against gunzip's (whose
# page faults on its output buffer count as system time), and the median over
# the rounds of lzhview's user CPU against gunzip's in the same round (on a
# shared machine the steadier figure: gunzip's least user time comes from a
# run that counted more of its work as system time).
#
#   scripts/bench-whole-process.sh [-n RUNS] [-m "lh5 lh7"] [-s "lh5 lh7"] [-d DATA] [-l LZHVIEW]
#
# RUNS defaults to 5, the methods to all ten, the single-member methods (-s)
# to lh5 and lh7 (an empty list skips either part), DATA to build/bench-data
# (made by bench/make_bench_input.sh when absent), LZHVIEW to
# build/bin/lzhview.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=5
methods="lh0 lh1 lh2 lh3 lh4 lh5 lh6 lh7 lzs lz5"
singleMethods="lh5 lh7"
data=$repo/build/bench-data
lzhview=$repo/build/bin/lzhview
while getopts "n:m:s:d:l:h" option; do
    case $option in
        n) runs=$OPTARG ;;
        m) methods=$OPTARG ;;
        s) singleMethods=$OPTARG ;;
        d) data=$OPTARG ;;
        l) lzhview=$OPTARG ;;
        *) sed -n '2,/^set /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

"$repo/bench/make_bench_input.sh" "$data" >&2
[[ -z $singleMethods ]] || "$repo/bench/make_single_member.sh" "$data" >&2
expected=$(sed -n 's/^input bytes: //p' "$data/manifest.txt")
tools=(lzhview lzhview-j1 bsdtar 7zz lhasa)

# run TOOL ARCHIVE: the tool's command, output to stdout.
run() {
    case $1 in
        lzhview) "$lzhview" extract --stdout "$2" ;;
        lzhview-j1) "$lzhview" extract -j 1 --stdout "$2" ;;
        bsdtar) bsdtar -xOf "$2" ;;
        7zz) 7zz t "$2" >/dev/null ;;
        lhasa) lhasa -pq "$2" ;;
    esac
}

# reads TOOL ARCHIVE: 0 when the tool reads the whole archive (exit 0 and,
# for the tools that write, exactly the expected number of bytes).
# The -lh2- members carry an 80-byte lead (see bench/pack_with_jlha.java), so
# that archive gives back the size its own manifest line says.
expected_for() {
    local method
    method=$(basename "$1" .lzh)
    method=${method#bench-}
    sed -n "s/^output bytes $method: //p" "$data/manifest.txt" | grep . || echo "$expected"
}

reads() {
    local bytes
    command -v "$1" >/dev/null 2>&1 || [[ $1 == lzhview* && -x $lzhview ]] || return 1
    bytes=$(run "$1" "$2" 2>/dev/null | wc -c) || return 1
    [[ $1 == 7zz ]] || (( bytes == $(expected_for "$2") ))
}

# peak_kib ARCHIVE: lzhview's peak resident memory in KiB over one run.
peak_kib() {
    [[ -x /usr/bin/time ]] || { echo "-"; return; }
    /usr/bin/time -f %M -o "$work/rss" "$lzhview" extract --stdout "$1" >/dev/null 2>&1 || true
    tail -n 1 "$work/rss"
}

# seconds TOOL ARCHIVE: wall time of one run, in seconds.
seconds() {
    local start=$EPOCHREALTIME
    run "$1" "$2" >/dev/null 2>&1 || true
    echo "$EPOCHREALTIME - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -n $methods ]]; then
    printf 'whole process, median of %d interleaved runs, seconds (input %d bytes per archive)\n' "$runs" "$expected"
    printf '%-7s %9s %9s %9s %9s %9s %12s   %s\n' method lzhview "-j 1" bsdtar 7zz lhasa "lzhview KiB" \
        "lzhview against the fastest other (with -j 1)"
fi
ownLh1=""
for m in $methods; do
    archive=$data/bench-$m.lzh
    [[ -e $archive ]] || { echo "-$m-: no archive" >&2; continue; }
    active=()
    note=""
    for tool in "${tools[@]}"; do
        if reads "$tool" "$archive"; then
            active+=("$tool")
        elif [[ $tool == lzhview* ]] && [[ -x $lzhview ]]; then
            active+=("$tool")
            note="lzhview did not give back the whole input"
        fi
        : >"$work/$tool"
    done
    for (( round = 0; round < runs; ++round )); do
        for tool in "${active[@]}"; do
            seconds "$tool" "$archive" >>"$work/$tool"
        done
    done
    declare -A med=()
    for tool in "${tools[@]}"; do
        med[$tool]=$(median <"$work/$tool")
    done
    fastest="" fastestTool=""
    for tool in bsdtar 7zz lhasa; do
        [[ -n ${med[$tool]} ]] || continue
        if [[ -z $fastest ]] || (( $(echo "${med[$tool]} < $fastest" | bc -l) )); then
            fastest=${med[$tool]} fastestTool=$tool
        fi
    done
    ratio="-"
    if [[ -n $fastest && -n ${med[lzhview]} && -z $note ]]; then
        ratio=$(printf '%.2fx (%.2fx) against %s' "$(echo "$fastest / ${med[lzhview]}" | bc -l)" \
            "$(echo "$fastest / ${med[lzhview-j1]}" | bc -l)" "$fastestTool")
    fi
    # -lh2- and -lh3-, which no other tool here reads, are held against our own -lh1-.
    if [[ -z $fastest && -n ${med[lzhview]} && -n $ownLh1 && -z $note && $m == lh[23] ]]; then
        ratio=$(printf '%.2fx (%.2fx) against our -lh1-' "$(echo "${ownLh1% *} / ${med[lzhview]}" | bc -l)" \
            "$(echo "${ownLh1#* } / ${med[lzhview-j1]}" | bc -l)")
    fi
    [[ $m == lh1 && -z $note ]] && ownLh1="${med[lzhview]} ${med[lzhview-j1]}"
    [[ -n $note ]] && ratio="- ($note)"
    cell() { [[ -n ${med[$1]} ]] && printf '%.3f' "${med[$1]}" || printf -- '-'; }
    rss="-"
    [[ -x $lzhview ]] && rss=$(peak_kib "$archive")
    printf '%-7s %9s %9s %9s %9s %9s %12s   %s\n' "-$m-" "$(cell lzhview)" "$(cell lzhview-j1)" "$(cell bsdtar)" \
        "$(cell 7zz)" "$(cell lhasa)" "$rss" "$ratio"
    unset med
done

# One large member: single_run TOOL METHOD runs the tool, output to stdout;
# single_times TOOL METHOD gives "wall user system" seconds of one run.
[[ -n $singleMethods ]] || exit 0
single_run() {
    case $1 in
        lzhview) "$lzhview" extract --stdout "$data/single-$2.lzh" ;;
        libdeflate-gunzip) libdeflate-gunzip -c "$data/single.gz" ;;
        bsdtar) bsdtar -xOf "$data/single-$2.lzh" ;;
        lzhview-pipe) "$lzhview" extract --stdout "$data/single-$2.lzh" | cat ;;
        bsdtar-pipe) bsdtar -xOf "$data/single-$2.lzh" | cat ;;
    esac
}
single_times() {
    local TIMEFORMAT='%R %U %S'
    { time single_run "$1" "$2" >/dev/null 2>&1; } 2>&1
}
least() { sort -g | head -n 1; }
# The median of the ratios of the lines of two files of times, line by line
# (pairs whose second time is 0 left out).
paired_median() {
    paste -d ' ' "$1" "$2" | awk '$2 > 0 { print $1 / $2 }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
singleBytes=$(stat -c %s "$data/single/member.bin")
singleTools=(lzhview libdeflate-gunzip bsdtar lzhview-pipe bsdtar-pipe)
[[ -z $methods ]] || echo
printf 'one member of %d bytes, best of %d interleaved runs, seconds\n' "$singleBytes" "$runs"
printf '%-7s %12s %12s %12s %12s %14s %14s %14s %14s   %s\n' method "lzhview user" "gunzip user" "lzhview wall" \
    "bsdtar wall" "user vs gunzip" "paired median" "wall vs bsdtar" "CPU vs gunzip" \
    "through a pipe: lzhview, bsdtar wall, lzhview vs bsdtar"
for m in $singleMethods; do
    [[ -e $data/single-$m.lzh ]] || { echo "-$m-: no single-member archive" >&2; continue; }
    active=()
    for tool in "${singleTools[@]}"; do
        : >"$work/$tool.wall"
        : >"$work/$tool.user"
        : >"$work/$tool.cpu"
        command -v "${tool%-pipe}" >/dev/null 2>&1 || [[ ${tool%-pipe} == lzhview && -x $lzhview ]] || continue
        (( $(single_run "$tool" "$m" 2>/dev/null | wc -c) == singleBytes )) || continue
        active+=("$tool")
    done
    for (( round = 0; round < runs; ++round )); do
        for tool in "${active[@]}"; do
            read -r wall user system < <(single_times "$tool" "$m")
            echo "$wall" >>"$work/$tool.wall"
            echo "$user" >>"$work/$tool.user"
            echo "$user + $system" | bc -l >>"$work/$tool.cpu"
        done
    done
    declare -A wall=() user=() cpu=()
    for tool in "${singleTools[@]}"; do
        wall[$tool]=$(least <"$work/$tool.wall")
        user[$tool]=$(least <"$work/$tool.user")
        cpu[$tool]=$(least <"$work/$tool.cpu")
    done
    figure() { [[ -n $1 ]] && printf '%.3f' "$1" || printf -- '-'; }
    share() { [[ -n $1 && -n $2 ]] && printf '%.2f' "$(echo "$1 / $2" | bc -l)" || printf -- '-'; }
    pairedUser=$(paired_median "$work/lzhview.user" "$work/libdeflate-gunzip.user")
    printf '%-7s %12s %12s %12s %12s %14s %14s %14s %14s   %s %s %s\n' "-$m-" "$(figure "${user[lzhview]}")" \
        "$(figure "${user[libdeflate-gunzip]}")" "$(figure "${wall[lzhview]}")" "$(figure "${wall[bsdtar]}")" \
        "$(share "${user[lzhview]}" "${user[libdeflate-gunzip]}")" \
        "$([[ -n $pairedUser ]] && printf '%.2f' "$pairedUser" || printf -- '-')" \
        "$(share "${wall[lzhview]}" "${wall[bsdtar]}")" \
        "$(share "${cpu[lzhview]}" "${cpu[libdeflate-gunzip]}")" \
        "$(figure "${wall[lzhview-pipe]}")" "$(figure "${wall[bsdtar-pipe]}")" \
        "$(share "${wall[lzhview-pipe]}" "${wall[bsdtar-pipe]}")"
    unset wall user cpu
done
