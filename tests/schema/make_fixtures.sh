#!/bin/sh
# Regenerates the matcher's fixture files in tests/schema/files with openssl:
# a CA and a leaf certificate with many extensions, a CSR, a CRL with reasons,
# key forms, CMS signed and enveloped data, PKCS #12, OCSP and a time stamp.
# The files are committed; run this only to change them (the tests name
# items by position, so check tests/schema/match_test.cpp afterwards).
set -e
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/files"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p "$out"

cat >ext.cnf <<'CNF'
[ca_ext]
basicConstraints = critical, CA:TRUE, pathlen:1
keyUsage = critical, keyCertSign, cRLSign, digitalSignature
subjectKeyIdentifier = hash
nameConstraints = critical, permitted;DNS:.example.test, excluded;IP:192.0.2.0/255.255.255.0
policyConstraints = requireExplicitPolicy:2, inhibitPolicyMapping:3
inhibitAnyPolicy = 4
certificatePolicies = 2.5.29.32.0

[leaf_ext]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth, clientAuth, emailProtection, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid, issuer
subjectAltName = @alt
issuerAltName = email:ca@example.test
crlDistributionPoints = URI:http://crl.example.test/ca.crl
authorityInfoAccess = OCSP;URI:http://ocsp.example.test, caIssuers;URI:http://ca.example.test/ca.der
certificatePolicies = @pol
tlsfeature = status_request
nsComment = "Varnel fixture"

[alt]
DNS.1 = www.example.test
email.1 = user@example.test
URI.1 = https://www.example.test/
IP.1 = 192.0.2.7
IP.2 = 2001:db8::7
RID.1 = 1.2.3.4.5
dirName.1 = dir_sect
otherName.1 = 1.3.6.1.4.1.311.20.2.3;UTF8:user@example.test

[dir_sect]
CN = Directory Name
O = Varnel

[pol]
policyIdentifier = 1.3.6.1.4.1.55555.1.1
CPS.1 = https://cps.example.test/
userNotice.1 = @notice

[notice]
explicitText = "Fixture notice"
organization = "Varnel"
noticeNumbers = 1, 2

[tsa_ext]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[req]
distinguished_name = dn
attributes = req_attr
req_extensions = req_ext
prompt = no
[dn]
C = DE
O = Varnel
CN = request.example.test
[req_attr]
challengePassword = fixture-password
[req_ext]
subjectAltName = DNS:request.example.test
keyUsage = digitalSignature

[ca]
default_ca = fixture_ca
[fixture_ca]
database = index.txt
crlnumber = crlnumber
default_md = sha256
default_crl_days = 30
crl_extensions = crl_ext
[crl_ext]
authorityKeyIdentifier = keyid

[tsa]
default_tsa = tsa1
[tsa1]
serial = tsaserial
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.2.1
digests = sha256
accuracy = secs:1, millisecs:500, microsecs:100
ordering = yes
tsa_name = yes
ess_cert_id_alg = sha256
CNF

subj_ca="/C=DE/O=Varnel/CN=Varnel Fixture CA"
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ca.key 2>/dev/null
openssl req -new -x509 -key ca.key -subj "$subj_ca" -days 7300 -extensions ca_ext -config ext.cnf \
    -set_serial 1 -out ca.pem
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out leaf.key 2>/dev/null
openssl req -new -key leaf.key -config ext.cnf -out leaf.csr
openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 4096 -days 3650 \
    -extfile ext.cnf -extensions leaf_ext -out leaf.pem 2>/dev/null
openssl x509 -in leaf.pem -outform DER -out "$out/cert.der"
openssl req -in leaf.csr -outform DER -out "$out/csr.der"

# Three certificates to revoke, with different reasons.
touch index.txt
echo 1000 >crlnumber
for n in 1 2 3; do
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out r$n.key 2>/dev/null
    openssl req -new -key r$n.key -subj "/CN=revoked $n" -out r$n.csr
    openssl x509 -req -in r$n.csr -CA ca.pem -CAkey ca.key -set_serial $((8000 + n)) -days 365 \
        -out r$n.pem 2>/dev/null
done
openssl ca -config ext.cnf -keyfile ca.key -cert ca.pem -revoke r1.pem -crl_reason keyCompromise 2>/dev/null
openssl ca -config ext.cnf -keyfile ca.key -cert ca.pem -revoke r2.pem -crl_reason superseded 2>/dev/null
openssl ca -config ext.cnf -keyfile ca.key -cert ca.pem -revoke r3.pem -crl_compromise 20250101000000Z 2>/dev/null
openssl ca -config ext.cnf -keyfile ca.key -cert ca.pem -gencrl -out ca.crl 2>/dev/null
openssl crl -in ca.crl -outform DER -out "$out/crl.der"

# Key forms.
openssl rsa -in leaf.key -traditional -outform DER -out "$out/rsa-pkcs1.der" 2>/dev/null
openssl pkcs8 -topk8 -nocrypt -in leaf.key -outform DER -out "$out/rsa-pkcs8.der"
openssl pkey -in leaf.key -pubout -outform DER -out "$out/rsa-spki.der"
openssl pkcs8 -topk8 -in leaf.key -v2 aes-256-cbc -passout pass:fixture -outform DER \
    -out "$out/rsa-pkcs8-encrypted.der"
openssl ec -in ca.key -outform DER -out "$out/ec-sec1.der" 2>/dev/null
openssl pkcs8 -topk8 -nocrypt -in ca.key -outform DER -out "$out/ec-pkcs8.der"
openssl genpkey -algorithm ED25519 -outform DER -out "$out/ed25519-pkcs8.der"
openssl genpkey -algorithm X25519 -outform DER -out "$out/x25519-pkcs8.der"
openssl genpkey -algorithm ED448 -outform DER -out ed448.der
openssl pkey -in ed448.der -inform DER -pubout -outform DER -out "$out/ed448-spki.der"
openssl dsaparam -out dsa.param 2048 2>/dev/null
openssl gendsa -out dsa.key dsa.param 2>/dev/null
openssl dsa -in dsa.key -outform DER -out "$out/dsa-private.der" 2>/dev/null
openssl pkey -in dsa.key -pubout -outform DER -out "$out/dsa-spki.der"

# CMS.
printf 'Varnel fixture message\n' >msg.txt
openssl cms -sign -in msg.txt -signer leaf.pem -inkey leaf.key -certfile ca.pem -nodetach -binary \
    -outform DER -out "$out/cms-signed.der"
openssl x509 -in ca.pem -out ca-cert.pem
openssl cms -encrypt -in msg.txt -binary -aes256 -recip leaf.pem -recip ca-cert.pem \
    -outform DER -out "$out/cms-enveloped.der"
openssl cms -encrypt -in msg.txt -binary -aes256 -pwri_password fixture \
    -outform DER -out "$out/cms-password.der"

# PKCS #12: the key shrouded, the certificates in plain data.
openssl pkcs12 -export -in leaf.pem -inkey leaf.key -certfile ca.pem -name "fixture leaf" \
    -certpbe NONE -passout pass:fixture -out "$out/bundle.p12"

# OCSP: a request for the revoked certificate and the CA's signed answer.
openssl ocsp -issuer ca.pem -cert r1.pem -reqout "$out/ocsp-request.der" 2>/dev/null
openssl ocsp -index index.txt -rsigner ca.pem -rkey ca.key -CA ca.pem -reqin "$out/ocsp-request.der" \
    -respout "$out/ocsp-response.der" -ndays 1 2>/dev/null

# Time stamp: request and reply from a TSA certificate issued by the CA.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out tsa.key 2>/dev/null
openssl req -new -key tsa.key -subj "/CN=Varnel Fixture TSA" -out tsa.csr
openssl x509 -req -in tsa.csr -CA ca.pem -CAkey ca.key -set_serial 77 -days 3650 \
    -extfile ext.cnf -extensions tsa_ext -out tsa.pem 2>/dev/null
echo 01 >tsaserial
openssl ts -query -data msg.txt -sha256 -cert -out "$out/ts-request.der"
OPENSSL_CONF=/dev/null openssl ts -reply -config ext.cnf -queryfile "$out/ts-request.der" -inkey tsa.key -signer tsa.pem \
    -chain ca.pem -out "$out/ts-response.der" 2>/dev/null
chmod 644 "$out"/*
echo "fixtures written to $out"
