#!/bin/sh
# Builds quodex and dumps the file given (default: the sample certificate).
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
sh "$root/scripts/deps.sh"
sh "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
file="${1:-$root/samples/sample-cert.pem}"
exec "$root/build/quodex" "$file"
