#!/bin/sh
# Smoke checks of an installed Varnel (by the package or by cmake --install):
# the programs run from anywhere, quodex finds its configuration, the viewer
# opens a file without a display, the manual pages, the desktop entry and
# the file types are in place and registered.
#
#   sh scripts/check_installed.sh SAMPLES_DIR     (VARNEL_PREFIX: default /usr)
# Also used inside the Debian 12 chroot by check_package_chroot.sh.
set -e
samples="$1"
prefix="${VARNEL_PREFIX:-/usr}"
fail() { echo "check_installed: $*" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"  # no Varnel.cfg here: quodex must find the installed one

# quodex: the installed default configuration names the identifiers.
status=0
"$prefix/bin/quodex" "$samples/sample-cert.der" >dump.txt || status=$?
[ "$status" -eq 0 ] || fail "quodex exited with $status on the sample"
head -n 1 dump.txt | grep -qx '\^0 0 4 926 : SEQUENCE' || fail "quodex: unexpected dump: $(head -n 1 dump.txt)"
grep -q '^sha256WithRSAEncryption (1 2 840 113549 1 1 11)$' dump.txt ||
  fail "quodex did not name the identifiers: its configuration was not found"

# The viewer: version without a display, and a picture of a file opened
# offscreen, in private runtime and settings directories.
"$prefix/bin/varnel" --version | grep -q '^varnel [0-9]' || fail "varnel --version"
mkdir -p runtime config && chmod 700 runtime
XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
  "$prefix/bin/varnel" --screenshot shot.png "$samples/sample-cert.pem" 2>viewer.log ||
  fail "varnel --screenshot failed: $(cat viewer.log)"
[ -s shot.png ] || fail "varnel --screenshot saved no picture"

# Manual pages.
for page in varnel quodex; do
  [ -f "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>man.err | grep -q "^NAME" || fail "man $page"
    [ ! -s man.err ] || fail "man $page: $(cat man.err)"
  fi
done

# Desktop entry, with the file types it lists registered for it.
desktop="$prefix/share/applications/org.varnel.Varnel.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null 2>&1; then
  out="$(desktop-file-validate "$desktop")" || fail "desktop entry: $out"
  [ -z "$out" ] || fail "desktop entry: $out"
fi
cache="$prefix/share/applications/mimeinfo.cache"
if [ "$prefix" = /usr ] && command -v update-desktop-database >/dev/null 2>&1; then
  grep -q '^application/pkix-cert=.*org\.varnel\.Varnel\.desktop' "$cache" ||
    fail "the desktop entry is not registered for application/pkix-cert"
fi
# Our file types in the shared MIME database.
if [ "$prefix" = /usr ]; then
  for type in timestamp-query timestamp-reply ocsp-request ocsp-response; do
    [ -f "/usr/share/mime/application/$type.xml" ] || fail "MIME type application/$type not registered"
  done
  grep -q '^application/pkcs10:\*\.csr$' /usr/share/mime/globs ||
    fail "*.csr is not registered as application/pkcs10"
fi
echo "check_installed: passed ($prefix)"
