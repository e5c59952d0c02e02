#!/bin/sh
# Extracts real archives with lhasa and with lzhview, under TZ=Asia/Tokyo and
# umask 022, and compares the two trees: paths, kinds, bytes, link targets,
# the times of files and folders, and permission bits where the archive
# stores Unix modes. lhasa sets no time on a link, so link times are not
# compared. Exit 77 (skipped) without lhasa or the corpus.
#
# Usage: extract_like_lhasa.sh LZHVIEW LIBRARY CORPUS FIXTURES
set -u
lzhview=$1 library=$2 corpus=$3 fixtures=$4

if ! command -v lhasa >/dev/null 2>&1; then echo "skipped: no lhasa"; exit 77; fi
if [ ! -f "$corpus/manifest.tsv" ]; then echo "skipped: no corpus at $corpus"; exit 77; fi
# lhasa runs in a folder of its own: every path absolute.
absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
lzhview=$(absolute "$lzhview") library=$(absolute "$library") corpus=$(cd "$corpus" && pwd) fixtures=$(cd "$fixtures" && pwd)

export TZ=Asia/Tokyo LC_ALL=C
umask 022
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT

# The archives: those of the corpus manifest in the folders of LHa for UNIX,
# LHA 2.13, LHMelt, MacLHA and Amiga LhA (no self-extracting ones), and
# jlha's UTF-8 names; each with whether it stores Unix modes, and whether its
# files may be MacBinary.
archives() {
    cut -f1 "$corpus/manifest.tsv" | sort -u | while read -r a; do
        case $a in
            lha_unix114i/*.lzh) echo "$corpus/$a modes -" ;;
            maclha_224/*.lzh) echo "$corpus/$a - macbinary" ;;
            lha213/*.lzh | lhmelt_16536/*.lzh | lha_amiga_212/*.lzh) echo "$corpus/$a - -" ;;
        esac
    done
    for a in "$fixtures"/names_utf8_l*.lzh; do echo "$a - -"; done
}

# Where lhasa and lzhview differ by design, lhasa's tree is mended to
# lzhview's (a sed script), each with its reason.
known() {
    case $1 in
        lhmelt_16536/h[012]_subdir.lzh)
            # The folder entry comes after the file in it: lhasa leaves the
            # folder's time as it made it for the file; lzhview gives it the
            # entry's time once its contents are written.
            case $1 in *h2_*) t=946684800 ;; *) t=946656000 ;; esac
            echo "s|^subdir/subdir2	d	-	-	now	|subdir/subdir2	d	-	-	$t	|" ;;
        names_utf8_l0.lzh)
            # lhasa lower-cases a level-0 name without lower-case letters.
            echo 's|^ÄÖÜ.txt	|ÄÖÜ.TXT	|' ;;
    esac
}

byte() { od -An -tu1 -j"$2" -N1 "$1" | tr -d ' '; }

# A MacBinary file (bytes 0, 74 and 82 zero, at least its 128-byte header)
# is compared by its data fork, whose length (big-endian) stands at bytes
# 83..86: lhasa writes only the fork of a member stamped Macintosh (levels
# 1 and 2), lzhview always the member's bytes.
is_macbinary() {
    [ "$(wc -c <"$1")" -ge 128 ] && [ "$(byte "$1" 0)" = 0 ] && [ "$(byte "$1" 74)" = 0 ] && [ "$(byte "$1" 82)" = 0 ]
}
data_fork() {
    length=$(( ($(byte "$1" 83) << 24) | ($(byte "$1" 84) << 16) | ($(byte "$1" 85) << 8) | $(byte "$1" 86) ))
    tail -c +129 "$1" | head -c "$length"
}

# One line per entry below folder $1: path, kind, size, mode (with $2 =
# modes, else -), time (- for a link; "now" for a time the run gave, not the
# archive: folders made on the way), link target, SHA-256 of a file's bytes
# (of its data fork, with $3 = macbinary).
tree() {
    (cd "$1" && find . -mindepth 1 -printf '%P\t%y\t%s\t%m\t%T@\t%l\n' |
        while IFS="$(printf '\t')" read -r path kind size mode time target; do
            [ "$2" = modes ] || mode=-
            time=${time%%.*}
            [ "$time" -lt "$start" ] || time=now
            sum=-
            case $kind in
                f) if [ "$3" = macbinary ] && is_macbinary "$path"; then
                       sum=$(data_fork "$path" | sha256sum | cut -c1-64)
                       size=$(data_fork "$path" | wc -c | tr -d ' ')
                   else
                       sum=$(sha256sum <"$path" | cut -c1-64)
                   fi ;;
                l) time=- mode=- size=- ;;
                d) size=- ;;
            esac
            printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$path" "$kind" "$size" "$mode" "$time" "$target" "$sum"
        done | sort)
}

status=0 compared=0
archives >"$work/list"
while read -r archive modes mac; do
    name=${archive#"$corpus"/}
    name=${name#"$fixtures"/}
    rm -rf "$work/lhasa" "$work/lzhview"
    # A second before now: the file system stamps a new file from a clock
    # that may lag the real one by a tick, across a second's turn; no
    # archive's time is that recent.
    start=$(( $(date +%s) - 1 ))
    mkdir "$work/lhasa"
    (cd "$work/lhasa" && lhasa xq "$archive" >/dev/null 2>&1)
    "$lzhview" --library "$library" extract "$archive" -C "$work/lzhview" >"$work/out" 2>&1
    tree "$work/lhasa" "$modes" "$mac" | sed "$(known "$name")" >"$work/lhasa.tree"
    tree "$work/lzhview" "$modes" "$mac" >"$work/lzhview.tree"
    compared=$((compared + 1))
    if cmp -s "$work/lhasa.tree" "$work/lzhview.tree"; then
        echo "same tree: $name"
    else
        echo "OTHER TREE: $name (lhasa <, lzhview >)"
        diff "$work/lhasa.tree" "$work/lzhview.tree" | sed 's/^/    /'
        sed 's/^/    /' "$work/out"
        status=1
    fi
done <"$work/list"
echo "$compared archives compared"
exit $status
