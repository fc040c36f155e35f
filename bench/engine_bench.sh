#!/bin/sh
# Times `quodex -e` against `openssl asn1parse` on a large DER CRL and reports
# the speed ratio and the peak memory of both.
#
#   sh bench/engine_bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/, RUNS (best of) to 3. Both programs write their
# text to /dev/null. The CRL (1,000,000 revoked entries, about 42 MB) and a
# tenth of it are made once in $BENCH_DIR (default: a directory under /tmp).
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-3}"
work="${BENCH_DIR:-${TMPDIR:-/tmp}/quodex-bench}"

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
need() {
    [ -x "$1" ] && return 0
    as_root apt-get install -y "$2" >/dev/null
}
need /usr/bin/time time
command -v openssl >/dev/null 2>&1 || need /usr/bin/openssl openssl

cmake --build "$build" --target quodex make_crl >/dev/null
quodex="$build/quodex"
mkdir -p "$work"
[ -s "$work/crl-1m.der" ] || "$build/bench/make_crl" "$work/crl-1m.der" 1000000
[ -s "$work/crl-100k.der" ] || "$build/bench/make_crl" "$work/crl-100k.der" 100000

# best_of FILE COMMAND...: prints "<elapsed s> <cpu s> <peak KB>": the best
# elapsed and CPU (user + system) times of the runs, and the largest peak
# resident set seen.
best_of() {
    file="$1"; shift
    best=""; best_cpu=""; peak=0; i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -v -o "$work/time.txt" "$@" "$file" >/dev/null 2>"$work/stderr.txt" || true
        t=$(awk -F': ' '/Elapsed \(wall clock\)/ {
                n = split($2, p, ":"); s = 0
                for (k = 1; k <= n; k++) s = s * 60 + p[k]
                print s }' "$work/time.txt")
        c=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt")
        m=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
        if [ -z "$best_cpu" ] || awk "BEGIN { exit !($c < $best_cpu) }"; then best_cpu=$c; fi
        [ "$m" -gt "$peak" ] && peak=$m
        i=$((i + 1))
    done
    echo "$best $best_cpu $peak"
}

size=$(wc -c <"$work/crl-1m.der")
echo "Input: $work/crl-1m.der, $size octets, 1,000,000 revoked entries (best of $runs)"
set -- $(best_of "$work/crl-1m.der" "$quodex" -e)
q_time=$1; q_cpu=$2; q_mem=$3
set -- $(best_of "$work/crl-1m.der" openssl asn1parse -inform DER -i -dlimit 128 -in)
o_time=$1; o_cpu=$2; o_mem=$3
set -- $(best_of "$work/crl-100k.der" "$quodex" -e)
s_time=$1; s_cpu=$2; s_mem=$3

printf '%-46s %8s %8s %10s\n' "" "elapsed" "cpu" "peak RSS"
printf '%-46s %7ss %7ss %7s KB\n' "quodex -e" "$q_time" "$q_cpu" "$q_mem"
printf '%-46s %7ss %7ss %7s KB\n' "openssl asn1parse -inform DER -i -dlimit 128" "$o_time" "$o_cpu" "$o_mem"
printf '%-46s %7ss %7ss %7s KB\n' "quodex -e, 100,000 entries (4.2 MB)" "$s_time" "$s_cpu" "$s_mem"
awk "BEGIN { printf \"Speed ratio, openssl / quodex: %.2f elapsed, %.2f cpu\\n\", \
    $o_time / $q_time, $o_cpu / $q_cpu }"
