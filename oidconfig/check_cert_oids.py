#!/usr/bin/env python3
"""Lists the object identifiers in a set of certificates that the default
configuration does not name.

Usage: check_cert_oids.py [CONFIG [CERT_DIR_OR_FILE...]]
(defaults: Varnel.cfg beside this script, /etc/ssl/certs)

Certificates may be PEM (several per file) or DER. Every OBJECT IDENTIFIER
is collected by walking the encoding, including OCTET STRING and BIT STRING
contents that hold a complete SEQUENCE themselves (extension values, keys).
Exit status 1 when an identifier is missing.
"""

import base64
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PEM = re.compile(rb"-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----", re.S)


def items(data, start, end):
    """Yields (tag octet, content start, content end) of the items in
    data[start:end]; raises ValueError unless they fill it exactly."""
    pos = start
    while pos < end:
        tag = data[pos]
        pos += 1
        if tag & 0x1F == 0x1F:  # high tag number form
            while pos < end and data[pos] & 0x80:
                pos += 1
            pos += 1
        if pos >= end:
            raise ValueError("truncated header")
        length = data[pos]
        pos += 1
        if length & 0x80:
            count = length & 0x7F
            if count == 0 or count > 4 or pos + count > end:
                raise ValueError("bad length")
            length = int.from_bytes(data[pos : pos + count], "big")
            pos += count
        if pos + length > end:
            raise ValueError("item runs past its container")
        yield tag, pos, pos + length
        pos += length


def collect(data, start, end, found):
    for tag, s, e in list(items(data, start, end)):
        if tag == 0x06:
            if s == e or data[e - 1] & 0x80:
                raise ValueError("bad object identifier")
            found.add(bytes(data[s:e]))
        elif tag & 0x20:
            collect(data, s, e, found)
        elif tag in (0x03, 0x04):  # BIT STRING, OCTET STRING
            s += 1 if tag == 0x03 else 0
            if s >= e or data[s] != 0x30:  # only a nested SEQUENCE is decoded
                continue
            nested = set()
            try:
                collect(data, s, e, nested)
            except ValueError:
                continue
            found |= nested


def arcs(content):
    values, v = [], 0
    for b in content:
        v = v * 128 + (b & 0x7F)
        if not b & 0x80:
            values.append(v)
            v = 0
    first = values[0]
    head = [min(first // 40, 2), first - 40 * min(first // 40, 2)]
    return head + values[1:]


def config_names(path):
    names, oid = {}, None
    with open(path, "rb") as f:
        for line in f.read().decode("ascii").splitlines():
            if line.startswith("OID = "):
                oid = tuple(int(a) for a in line[6:].split(" "))
            elif line.startswith("Description = ") and oid is not None:
                names.setdefault(oid, line[14:])
    return names


def certificates(paths):
    for p in paths:
        files = [os.path.join(p, n) for n in sorted(os.listdir(p))] if os.path.isdir(p) else [p]
        for name in files:
            if not os.path.isfile(name):
                continue
            with open(name, "rb") as f:
                raw = f.read()
            blocks = PEM.findall(raw)
            if blocks:
                for b in blocks:
                    yield base64.b64decode(b"".join(b.split()))
            elif raw[:1] == b"\x30":
                yield raw


def main(argv):
    config = argv[1] if len(argv) > 1 else os.path.join(HERE, "Varnel.cfg")
    paths = argv[2:] or ["/etc/ssl/certs"]
    names = config_names(config)
    found, certs = set(), set()
    for der in certificates(paths):
        if der in certs:
            continue
        certs.add(der)
        try:
            collect(der, 0, len(der), found)
        except ValueError as e:
            print(f"skipped a certificate: {e}", file=sys.stderr)
    ids = sorted(tuple(arcs(c)) for c in found)
    missing = [a for a in ids if a not in names]
    print(f"{len(certs)} certificates, {len(ids)} distinct identifiers, {len(missing)} unnamed")
    for a in missing:
        print("missing: " + ".".join(map(str, a)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
