#!/usr/bin/env bash
# Makes the benchmark's input once: a mixed set of about 48 MiB of real files
# (text, C and C++ source, executables, gzip-compressed files), copied into
# DATA/input/, and one LZH archive per method that jlha writes, packed with
# jlha's Java library: DATA/bench-<method>.lzh (e.g. bench-lh5.lzh). Beside
# them, for scale, DATA/bench-input.gz: the set's files in list order as one
# gzip member (gzip -6 -n), the same bytes the archives decode to.
#
#   bench/make_bench_input.sh [DATA]      DATA defaults to build/bench-data
#
# The files are picked in byte-wise sorted path order, each kind from its own
# folder until its budget is full, so a machine with the same packages gets
# the same set. DATA/manifest.txt lists the members with their sizes and the
# checksum of the whole set. Only the archives that are missing are packed
# (and the gzip file made when it is missing); when every file exists,
# nothing is done.
#
# Every -lh2- member begins with 80 bytes without a match (see
# pack_with_jlha.java), so bench-lh2.lzh decodes to the set with that lead
# before each file; the manifest states its size ("output bytes lh2: N").
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$repo/build/bench-data}
mkdir -p "$data" && data=$(cd "$data" && pwd)  # the checks below read it from other folders
jar=/usr/share/java/jlha.jar
methods=(lh0 lh1 lh2 lh3 lh4 lh5 lh6 lh7 lzs lz5)

gzipped=$data/bench-input.gz
input=$data/input
list=$data/members.txt

# The set's files in list order, one stream.
input_set() { (cd "$input" && tr '\n' '\0' <"$list" | xargs -0 cat); }
# DATA/bench-input.gz from the set.
make_gzip() {
    input_set | gzip -6 -n >"$gzipped.tmp" && mv "$gzipped.tmp" "$gzipped"
}

missing=()
for m in "${methods[@]}"; do
    [[ -s $data/bench-$m.lzh ]] || missing+=("$m")
done
if (( ${#missing[@]} == 0 )); then
    # Archives made before the gzip file was: it comes from the set they hold.
    if [[ ! -s $gzipped && -s $list && -d $input && -s $data/manifest.txt ]]; then
        export LC_ALL=C
        make_gzip
        printf 'bench-input.gz %d bytes\n' "$(stat -c %s "$gzipped")" >>"$data/manifest.txt"
    fi
    if [[ -s $gzipped ]]; then
        echo "bench input: archives present in $data"
        exit 0
    fi
fi
(( ${#missing[@]} == 0 )) || [[ -r $jar ]] || { echo "jlha's library is missing: apt-get install jlha-utils" >&2; exit 1; }

export LC_ALL=C
readonly kMiB=$((1024 * 1024))
readonly kMinFile=4096          # smaller files would measure headers, not decoding
readonly kMaxFile=$((2 * kMiB)) # no single file may dominate its kind

# pick KIND BUDGET_MIB TEST FOLDER FIND-ARGS...: appends KIND/path lines to
# the list for the files that pass TEST, until BUDGET_MIB is reached.
pick() {
    local kind=$1 budget=$(( $2 * kMiB )) test=$3 folder=$4
    shift 4
    local total=0 size path
    while IFS= read -r path; do
        size=$(stat -c %s "$path")
        (( size >= kMinFile && size <= kMaxFile )) || continue
        "$test" "$path" || continue
        mkdir -p "$input/$kind$(dirname "$path")"
        cp "$path" "$input/$kind$path"
        printf '%s\n' "$kind$path" >>"$list"
        total=$(( total + size ))
        (( total < budget )) || break
    done < <(find "$folder" -type f "$@" -print | sort)
    printf '%-10s %9d bytes\n' "$kind" "$total" >>"$summary"
}

is_text() { grep -Iq . "$1"; }
is_elf() { [[ $(head -c 4 "$1" | od -An -c | tr -d ' ') == '177ELF' ]]; }
is_gzip() { [[ $(head -c 2 "$1" | od -An -tx1 | tr -d ' ') == 1f8b ]]; }

rm -rf "$data/input" "$data"/*.tmp "$data"/*.bad "$gzipped"
for m in "${missing[@]}"; do rm -f "$data/bench-$m.lzh"; done
mkdir -p "$data/input"
summary=$data/summary.txt
: >"$list"
: >"$summary"

pick text       14 is_text /usr/share/doc ! -name '*.gz' ! -name '*.png' ! -name '*.gif' ! -name '*.jpg'
pick source     14 is_text /usr/include
pick binary     12 is_elf  /usr/bin
pick compressed  8 is_gzip /usr/share/doc -name '*.gz'

echo "bench input: packing $(wc -l <"$list") files with jlha (${missing[*]}) and gzip -6"
make_gzip &
gzip_pid=$!
pids=()
for m in "${missing[@]}"; do
    ( java -cp "$jar" "$repo/bench/pack_with_jlha.java" "$data/bench-$m.lzh.tmp" "-$m-" "$input" "$list" \
        && mv "$data/bench-$m.lzh.tmp" "$data/bench-$m.lzh" ) &
    pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { echo "jlha could not write -${missing[$i]}-" >&2; failed=1; }
done

wait "$gzip_pid" || { echo "gzip could not write bench-input.gz" >&2; failed=1; }

# The -lh2- members' lead: 0x80 .. 0xCF, as pack_with_jlha.java writes it.
lh2_lead() { printf "$(printf '\\%03o' $(seq 128 207))"; }
# Each file of the list in turn, with the -lh2- lead before it for lh2.
decoded_set() {
    local path
    while IFS= read -r path; do
        [[ $1 == lh2 ]] && lh2_lead
        cat "$input/$path"
    done <"$list"
}

# Every archive must give back the set's bytes: lhasa checks the methods it
# reads (and each member's CRC), jlha's own reader the others (-lh2-, -lh3-).
expected=$(input_set | sha256sum | cut -d' ' -f1)
for m in "${missing[@]}"; do
    archive=$data/bench-$m.lzh
    [[ -e $archive ]] || continue
    want=$expected
    [[ $m == lh2 ]] && want=$(decoded_set lh2 | sha256sum | cut -d' ' -f1)
    case $m in
        lh2 | lh3)
            rm -rf "$data/check" && mkdir -p "$data/check"
            (cd "$data/check" && jlha xq "$archive" >/dev/null)
            got=$(cd "$data/check" && tr '\n' '\0' <"$list" | xargs -0 cat | sha256sum | cut -d' ' -f1)
            rm -rf "$data/check" ;;
        *) got=$(lhasa -pq "$archive" | sha256sum | cut -d' ' -f1) ;;
    esac
    if [[ $got != "$want" ]]; then
        echo "bench-$m.lzh does not give back the input" >&2
        mv "$archive" "$archive.bad"
        failed=1
    fi
done

{
    echo "members: $(wc -l <"$list")"
    cat "$summary"
    echo "input bytes: $(input_set | wc -c)"
    echo "input sha256: $expected"
    echo "output bytes lh2: $(decoded_set lh2 | wc -c)"
    for m in "${methods[@]}"; do
        [[ -e $data/bench-$m.lzh ]] && printf 'bench-%s.lzh %d bytes\n' "$m" "$(stat -c %s "$data/bench-$m.lzh")"
    done
    [[ -e $gzipped ]] && printf 'bench-input.gz %d bytes\n' "$(stat -c %s "$gzipped")"
} >"$data/manifest.txt"
cat "$data/manifest.txt"
exit $failed
