#!/bin/sh
# Times `quodex -e -f<dump> FILE` against `openssl asn1parse -inform DER -i
# -dlimit 128 -in FILE > file` on a large CRL and on a large CMS file, and
# reports the speed ratio by CPU time (user + system) and the peak memory.
#
#   sh bench/engine_bench.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to build/, ROUNDS to 3: each round runs quodex, then
# openssl, on the same input (alternating, so that both see the same machine
# load); the figures are the medians of the rounds. Both write their text to a
# file in $BENCH_DIR (default: a directory under /tmp), where the inputs are
# also made once: the CRL with 1,000,000 revoked entries of bench/make_crl
# (42 MB), a CRL with 100,000 entries, and a CMS file of 10,000 certificates
# (bench/make_cms.sh, 10 MB). With BENCH_LARGE=1 a CRL of 4,000,000 entries
# (168 MB) is timed too, for the peak memory at a larger size.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-3}"
work="${BENCH_DIR:-${TMPDIR:-/tmp}/quodex-bench}"

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
[ -x /usr/bin/time ] || as_root apt-get install -y time >/dev/null
command -v openssl >/dev/null 2>&1 || as_root apt-get install -y openssl >/dev/null

cmake --build "$build" --target quodex make_crl >/dev/null
quodex="$build/quodex"
mkdir -p "$work"
[ -s "$work/crl-1m.der" ] || "$build/bench/make_crl" "$work/crl-1m.der" 1000000
[ -s "$work/crl-100k.der" ] || "$build/bench/make_crl" "$work/crl-100k.der" 100000
[ -s "$work/cms-10k.der" ] || sh "$root/bench/make_cms.sh" "$work/cms-10k.der" 10000
if [ "${BENCH_LARGE:-0}" = 1 ] && [ ! -s "$work/crl-4m.der" ]; then
    "$build/bench/make_crl" "$work/crl-4m.der" 4000000
fi

# measure OUTFILE COMMAND...: runs the command with standard output into
# OUTFILE and prints "<elapsed s> <cpu s> <peak KB>".
measure() {
    out="$1"; shift
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >"$out" 2>/dev/null || true
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

# median A B C ...: the middle value (the lower middle for an even count).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# compare NAME FILE: ROUNDS alternating rounds of both programs on FILE.
compare() {
    name="$1"; file="$2"
    q_e=""; q_c=""; q_m=0; o_e=""; o_c=""; o_m=0; i=0
    while [ "$i" -lt "$rounds" ]; do
        set -- $(measure "$work/quodex.out" "$quodex" -e "-f$work/quodex.txt" "$file")
        q_e="$q_e $1"; q_c="$q_c $2"; [ "$3" -gt "$q_m" ] && q_m=$3
        set -- $(measure "$work/openssl.txt" openssl asn1parse -inform DER -i -dlimit 128 -in "$file")
        o_e="$o_e $1"; o_c="$o_c $2"; [ "$3" -gt "$o_m" ] && o_m=$3
        i=$((i + 1))
    done
    # shellcheck disable=SC2086
    qe=$(median $q_e); qc=$(median $q_c); oe=$(median $o_e); oc=$(median $o_c)
    printf '%-34s %9ss %9ss %8s KB   %9ss %9ss %8s KB   %5.1fx\n' "$name" "$qe" "$qc" "$q_m" \
        "$oe" "$oc" "$o_m" "$(awk "BEGIN { print $oc / $qc }")"
}

echo "Median of $rounds alternating rounds; CPU = user + system; ratio = openssl CPU / quodex CPU"
printf '%-34s %10s %10s %11s   %10s %10s %11s   %6s\n' "input" "quodex" "cpu" "peak RSS" \
    "openssl" "cpu" "peak RSS" "ratio"
compare "CRL, 1,000,000 entries ($(($(wc -c <"$work/crl-1m.der") / 1000000)) MB)" "$work/crl-1m.der"
compare "CMS, 10,000 certificates ($(($(wc -c <"$work/cms-10k.der") / 1000000)) MB)" "$work/cms-10k.der"

echo "quodex peak memory by input size (one run each):"
for f in crl-100k crl-1m crl-4m; do
    [ -s "$work/$f.der" ] || continue
    set -- $(measure "$work/quodex.out" "$quodex" -e "-f$work/quodex.txt" "$work/$f.der")
    printf '  %-12s %6s MB input: %6ss, cpu %6ss, peak RSS %s KB\n' "$f" \
        "$(($(wc -c <"$work/$f.der") / 1000000))" "$1" "$2" "$3"
done
rm -f "$work/quodex.txt" "$work/openssl.txt" "$work/quodex.out"
