#!/bin/sh
# Writes a DER CMS (PKCS #7) certificates-only file for timing the dump
# engine: make_cms.sh OUTPUT [COUNT]. COUNT (default 10,000) certificates:
# 100 distinct ones (half RSA 2048, half EC P-256, each signed by one CA with
# the extensions of a TLS server certificate), repeated in turn, wrapped by
# `openssl crl2pkcs7 -nocrl`.
set -e
output="$1"
count="${2:-10000}"
[ -n "$output" ] || { echo "usage: $0 OUTPUT [COUNT]" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/make-cms-XXXXXX")
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" \
    -days 3650 -subj "/C=XX/O=Example Trust Services/CN=Example Bench CA" 2>/dev/null
cat >"$work/ext.cnf" <<'EOF'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth, clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
certificatePolicies = 2.23.140.1.2.1
crlDistributionPoints = URI:http://crl.example.test/bench.crl
authorityInfoAccess = OCSP;URI:http://ocsp.example.test/, caIssuers;URI:http://ca.example.test/bench.cer
EOF

i=0
while [ "$i" -lt 100 ]; do
    if [ $((i % 2)) -eq 0 ]; then key="rsa:2048"; else key="ec -pkeyopt ec_paramgen_curve:P-256"; fi
    name="host$i.example.test"
    printf 'subjectAltName = DNS:%s, DNS:www.%s\n' "$name" "$name" >"$work/san.cnf"
    cat "$work/ext.cnf" "$work/san.cnf" >"$work/cert.cnf"
    # shellcheck disable=SC2086
    openssl req -new -newkey $key -nodes -keyout "$work/k.pem" -out "$work/r.pem" \
        -subj "/C=XX/O=Example Hosting $i/CN=$name" 2>/dev/null
    openssl x509 -req -in "$work/r.pem" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
        -set_serial "$((1000003 * (i + 1)))" -days 398 -sha256 -extfile "$work/cert.cnf" \
        -out "$work/c$i.pem" 2>/dev/null
    i=$((i + 1))
done

# COUNT certificates, the distinct ones in turn.
: >"$work/all.pem"
i=0
while [ "$i" -lt "$count" ]; do
    cat "$work/c$((i % 100)).pem" >>"$work/all.pem"
    i=$((i + 1))
done
openssl crl2pkcs7 -nocrl -certfile "$work/all.pem" -outform DER -out "$output"
echo "$output: $count certificates, $(wc -c <"$output") octets" >&2
