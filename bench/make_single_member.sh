#!/usr/bin/env bash
# Makes the single-member input of the whole-process benchmark once, from the
# set that bench/make_bench_input.sh copied into DATA/input/: the set's first
# 40,000,000 bytes (its files in list order, one stream) as one file,
# DATA/single/member.bin, packed by jlha's Java library as the only member of
# DATA/single-lh5.lzh and DATA/single-lh7.lzh, and the same bytes as one gzip
# member, DATA/single.gz (gzip -6 -n). Only what is missing is made.
#
#   bench/make_single_member.sh [DATA]      DATA defaults to build/bench-data
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$repo/build/bench-data}
data=$(cd "$data" && pwd)
jar=/usr/share/java/jlha.jar
readonly kMemberBytes=40000000
methods=(lh5 lh7)
single=$data/single
member=$single/member.bin

missing=()
for m in "${methods[@]}"; do
    [[ -s $data/single-$m.lzh ]] || missing+=("$m")
done
if (( ${#missing[@]} == 0 )) && [[ -s $data/single.gz ]]; then
    echo "single member: archives present in $data"
    exit 0
fi
[[ -s $data/members.txt && -d $data/input ]] || { echo "no bench input in $data: run bench/make_bench_input.sh" >&2; exit 1; }
(( ${#missing[@]} == 0 )) || [[ -r $jar ]] || { echo "jlha's library is missing: apt-get install jlha-utils" >&2; exit 1; }

export LC_ALL=C
mkdir -p "$single"
if [[ $(stat -c %s "$member" 2>/dev/null || echo 0) != "$kMemberBytes" ]]; then
    (cd "$data/input" && tr '\n' '\0' <"$data/members.txt" | xargs -0 cat 2>/dev/null) | head -c "$kMemberBytes" >"$member.tmp" || true
    [[ $(stat -c %s "$member.tmp") == "$kMemberBytes" ]] || { echo "the bench input is smaller than $kMemberBytes bytes" >&2; exit 1; }
    mv "$member.tmp" "$member"
fi
echo member.bin >"$single/list.txt"

echo "single member: packing $kMemberBytes bytes with jlha (${missing[*]}) and gzip -6"
pids=()
for m in "${missing[@]}"; do
    ( java -cp "$jar" "$repo/bench/pack_with_jlha.java" "$data/single-$m.lzh.tmp" "-$m-" "$single" "$single/list.txt" \
        && mv "$data/single-$m.lzh.tmp" "$data/single-$m.lzh" ) &
    pids+=($!)
done
[[ -s $data/single.gz ]] || gzip -6 -n <"$member" >"$data/single.gz"
failed=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "jlha could not write single-${missing[$i]}.lzh" >&2; failed=1; }
done

# Each archive must give back the member's bytes (lhasa checks its CRC too).
expected=$(sha256sum <"$member" | cut -d' ' -f1)
for m in "${missing[@]}"; do
    archive=$data/single-$m.lzh
    [[ -e $archive ]] || continue
    if [[ $(lhasa -pq "$archive" | sha256sum | cut -d' ' -f1) != "$expected" ]]; then
        echo "single-$m.lzh does not give back the member" >&2
        mv "$archive" "$archive.bad"
        failed=1
    fi
done
for file in "${methods[@]/#/single-}" ; do
    [[ -e $data/$file.lzh ]] && printf '%s.lzh %d bytes\n' "$file" "$(stat -c %s "$data/$file.lzh")"
done
printf 'single.gz %d bytes\n' "$(stat -c %s "$data/single.gz")"
exit $failed
