#!/bin/sh
# Compares two quodex binaries byte for byte: the dump, standard output,
# standard error and exit status of every run must be the same.
#
#   sh scripts/compare_dumps.sh OLD_QUODEX NEW_QUODEX [--quick]
#
# Each binary reads the Varnel.cfg beside it (copy the build's together with
# the binary when keeping an old one). Inputs: every certificate of the
# system CA store (as DER), samples/, the engine fuzz seeds and regressions,
# a fixed set of damaged variants of them (truncated, octets changed or
# inserted, items joined), a 1,000-entry CRL and the 1,000,000-entry CRL of
# bench/make_crl (left out with --quick). Small inputs run under many option
# sets, to a dump file, to standard output and from standard input; the large
# CRL under -e, -a, -t, -h alone and all four together, and with none.
# Work files go to $COMPARE_DIR (default: a new directory under /tmp).
# A message that the new binary adds on standard error where the old one was
# silent is accepted when it matches the extended regular expression
# $COMPARE_ACCEPT_ERR (such runs are counted apart), for comparing across a
# change that only adds messages.
set -e
[ $# -ge 2 ] || { echo "usage: $0 OLD_QUODEX NEW_QUODEX [--quick]" >&2; exit 2; }
old="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
new="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
quick="${3:-}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${COMPARE_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/compare-dumps-XXXXXX")}"
mkdir -p "$work/in"
inputs="$work/in"

# ---- inputs -------------------------------------------------------------------
if [ ! -f "$inputs/.made" ]; then
    for pem in /etc/ssl/certs/*.pem; do
        [ -f "$pem" ] || continue
        name=$(basename "$pem" .pem)
        openssl x509 -in "$pem" -outform DER -out "$inputs/ca-$name.der" 2>/dev/null ||
            rm -f "$inputs/ca-$name.der"
    done
    for f in "$root"/samples/* "$root"/fuzz/seeds/engine/* "$root"/fuzz/regressions/engine/*; do
        [ -f "$f" ] && cp "$f" "$inputs/$(basename "$(dirname "$f")")-$(basename "$f")"
    done
    # Damaged variants, the same on every run.
    python3 - "$inputs" "$root" <<'EOF'
import glob, os, random, sys
out, root = sys.argv[1], sys.argv[2]
rng = random.Random(20261213)
seeds = sorted(glob.glob(os.path.join(root, "fuzz/seeds/engine/*")) +
               glob.glob(os.path.join(root, "samples/*.der")))
datas = [open(p, "rb").read() for p in seeds]
n = 0
def put(data):
    global n
    open(os.path.join(out, "mut-%04d" % n), "wb").write(data)
    n += 1
for d in datas:
    if len(d) < 4:
        continue
    for _ in range(4):  # truncated
        put(d[: rng.randrange(1, len(d))])
    for _ in range(4):  # one octet changed
        b = bytearray(d)
        b[rng.randrange(len(b))] = rng.choice([0x00, 0x01, 0x04, 0x05, 0x1F, 0x30, 0x80,
                                               0x81, 0x84, 0x85, 0xA0, 0xFF, rng.randrange(256)])
        put(bytes(b))
    for _ in range(2):  # octets inserted
        at = rng.randrange(len(d))
        put(d[:at] + bytes(rng.randrange(256) for _ in range(rng.randrange(1, 4))) + d[at:])
    put(d + d)  # two items
    put(d + bytes(rng.randrange(256) for _ in range(rng.randrange(1, 20))))  # trailing octets
EOF
    make_crl="$work/make_crl"
    [ -x "$make_crl" ] || c++ -O2 -std=c++20 -o "$make_crl" "$root/bench/make_crl.cpp"
    "$make_crl" "$inputs/crl-1k.der" 1000
    touch "$inputs/.made"
fi
if [ "$quick" != "--quick" ] && [ ! -s "$work/crl-1m.der" ]; then
    make_crl="$work/make_crl"
    [ -x "$make_crl" ] || c++ -O2 -std=c++20 -o "$make_crl" "$root/bench/make_crl.cpp"
    "$make_crl" "$work/crl-1m.der" 1000000
fi

# ---- runs ---------------------------------------------------------------------
failures=0
accepted=0
runs=0
# run BIN TAG MODE INPUT OPTIONS...: MODE is file (-f dump), stdout, merged
# (standard output and standard error into one file, to keep their order) or
# stdin.
run() {
    bin="$1"; tag="$2"; mode="$3"; input="$4"; shift 4
    rm -f "$work/$tag.dump"
    set +e
    case "$mode" in
        file) "$bin" "$@" "-f$work/$tag.dump" "$input" >"$work/$tag.out" 2>"$work/$tag.err" ;;
        stdout) "$bin" "$@" "$input" >"$work/$tag.out" 2>"$work/$tag.err" ;;
        merged) "$bin" "$@" "$input" >"$work/$tag.out" 2>&1; : >"$work/$tag.err" ;;
        stdin) "$bin" "$@" - <"$input" >"$work/$tag.out" 2>"$work/$tag.err" ;;
    esac
    echo $? >"$work/$tag.rc"
    set -e
    [ -f "$work/$tag.dump" ] || : >"$work/$tag.dump"
}
# compare MODE INPUT OPTIONS...
compare() {
    mode="$1"; input="$2"; shift 2
    run "$old" old "$mode" "$input" "$@"
    run "$new" new "$mode" "$input" "$@"
    runs=$((runs + 1))
    if [ -n "${COMPARE_ACCEPT_ERR:-}" ] && [ ! -s "$work/old.err" ] && [ -s "$work/new.err" ] &&
        grep -Eqx "$COMPARE_ACCEPT_ERR" "$work/new.err" && cmp -s "$work/old.dump" "$work/new.dump" &&
        cmp -s "$work/old.out" "$work/new.out" && cmp -s "$work/old.rc" "$work/new.rc"; then
        accepted=$((accepted + 1))
        return
    fi
    for part in dump out err rc; do
        if ! cmp -s "$work/old.$part" "$work/new.$part"; then
            failures=$((failures + 1))
            echo "DIFFERS ($part): $mode $* $input"
            break
        fi
    done
}

for input in "$inputs"/*; do
    for options in "" "-e" "-a" "-t" "-h" "-e -a -t -h" "-hh" "-g" "-x -u" "-l -r" "-o -z" \
        "-p -i -d" "-5" "-m3" "-w40" "-v"; do
        # shellcheck disable=SC2086
        compare file "$input" $options
    done
    compare stdout "$input" -e
    compare merged "$input" -h
    compare stdin "$input"
    compare stdin "$input" -q -t
done
if [ "$quick" != "--quick" ]; then
    for options in "" "-e" "-a" "-t" "-h" "-e -a -t -h"; do
        # shellcheck disable=SC2086
        compare file "$work/crl-1m.der" $options
    done
    compare stdout "$work/crl-1m.der" -e
fi
rm -f "$work"/old.* "$work"/new.*
echo "$runs runs compared, $failures differ, $accepted with an accepted new message (inputs in $work)"
[ "$failures" -eq 0 ]
