#!/bin/sh
# Installs a build tree into a temporary prefix with DESTDIR, as a packager
# would, and validates what lands under share/: the desktop entry, the
# AppStream metainfo, the manual pages and the file types (a file of every
# type the entry claims is recognised as a type that the entry lists).
#
#   sh scripts/check_staged_install.sh [BUILD_DIR]     (default: build)
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/${1:-build}"
fail() { echo "check_staged_install: $*" >&2; exit 1; }
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
prefix=/opt/varnel
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
share="$stage$prefix/share"
for f in bin/varnel bin/quodex share/varnel/Varnel.cfg; do
  [ -f "$stage$prefix/$f" ] || fail "not installed: $f"
done

desktop="$share/applications/org.varnel.Varnel.desktop"
out="$(desktop-file-validate "$desktop")" || fail "desktop entry: $out"
[ -z "$out" ] || fail "desktop entry: $out"
appstreamcli validate --no-net "$share/metainfo/org.varnel.Varnel.metainfo.xml" >"$stage/as.log" 2>&1 ||
  { cat "$stage/as.log" >&2; fail "metainfo does not validate"; }
for page in "$share"/man/man1/*.1.gz; do
  out="$(gzip -dc "$page" | groff -ww -man -z 2>&1)"
  [ -z "$out" ] || fail "$(basename "$page"): $out"
done

# File types: our package file merged with the system's database.
mkdir -p "$stage/data/mime/packages"
cp "$share/mime/packages/varnel.xml" "$stage/data/mime/packages/"
XDG_DATA_HOME="$stage/data" update-mime-database "$stage/data/mime" || fail "the MIME package file is not valid"
listed="$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n')"
mkdir "$stage/files"
for name in cert.der cert.pem cert.crt cert.cer list.crl path.pkipath bundle.p7b message.p7m \
    signature.p7s key.p8 key.pk8 key.p8e request.p10 request.csr request.req store.p12 \
    store.pfx query.tsq reply.tsr request.orq response.ors; do
  cp "$root/samples/sample-cert.der" "$stage/files/$name"
  type="$(XDG_DATA_HOME="$stage/data" gio info -a standard::content-type "$stage/files/$name" |
    sed -n 's/^ *standard::content-type: //p')"
  printf '%s\n' "$listed" | grep -qx "$type" || fail "$name is $type, which the desktop entry does not list"
done
echo "check_staged_install: passed"
