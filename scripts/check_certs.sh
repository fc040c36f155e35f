#!/bin/sh
# Checks quodex's record lines against `openssl asn1parse -i` for the DER form
# of every certificate in a directory (default /etc/ssl/certs): for every item
# both list (matched by offset) the level, header length and content length
# must agree. Runs quodex with and without -e.
#
#   sh scripts/check_certs.sh [QUODEX] [CERT_DIR]
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
quodex="${1:-$root/build/quodex}"
certs="${2:-/etc/ssl/certs}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

files=0; items=0; shared=0; bad=0; missing=0; errors=0
for pem in "$certs"/*.pem; do
    [ -f "$pem" ] || continue
    openssl x509 -in "$pem" -outform DER -out "$work/c.der" 2>/dev/null || continue
    files=$((files + 1))
    openssl asn1parse -inform DER -i -in "$work/c.der" >"$work/o.txt"
    for mode in "" "-e"; do
        # shellcheck disable=SC2086
        "$quodex" $mode -f"$work/q.txt" "$work/c.der" >/dev/null 2>&1 || errors=$((errors + 1))
        set -- $(awk -v name="$pem $mode" '
            FNR == NR {
                # "  123:d=2  hl=2 l=   5 prim: ..."
                line = $0
                sub(/^ */, "", line)
                offset = substr(line, 1, index(line, ":") - 1)
                match(line, /d= *[0-9]+/); d = substr(line, RSTART + 2, RLENGTH - 2) + 0
                match(line, /hl= *[0-9]+/); hl = substr(line, RSTART + 3, RLENGTH - 3) + 0
                match(line, / l= *([0-9]+|inf)/); l = substr(line, RSTART + 3, RLENGTH - 3)
                gsub(/ /, "", l); if (l == "inf") l = 0
                want[offset] = d " " hl " " l + 0
                next
            }
            /^\^/ {
                items++
                key = substr($1, 2) " " $3 " " $4
                if ($2 in want) {
                    shared++
                    if (want[$2] != key) {
                        bad++
                        print name ": offset " $2 " openssl " want[$2] ", quodex " key > "/dev/stderr"
                    }
                    seen[$2] = 1
                }
            }
            END {
                for (o in want) if (!(o in seen)) missing++
                print items + 0, shared + 0, bad + 0, missing + 0
            }' "$work/o.txt" "$work/q.txt")
        items=$((items + $1)); shared=$((shared + $2)); bad=$((bad + $3))
        [ -z "$mode" ] || missing=$((missing + $4))
    done
done
echo "certificates: $files"
echo "quodex record lines: $items (both modes)"
echo "items listed by both: $shared, disagreeing: $bad"
echo "items openssl lists that quodex -e does not: $missing"
echo "runs with errors reported: $errors"
[ "$bad" -eq 0 ] && [ "$missing" -eq 0 ]
