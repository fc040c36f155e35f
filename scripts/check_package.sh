#!/bin/sh
# Builds the Debian package in a build tree, inspects it, installs it on this
# machine with apt-get and checks the installed programs as a user would.
#
#   sh scripts/check_package.sh [BUILD_DIR]     (default: build; needs root or sudo)
#
# The package is removed again afterwards unless KEEP_INSTALLED=1.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/${1:-build}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
fail() { echo "check_package: $*" >&2; exit 1; }

# Build and pack. Packages of earlier versions would confuse the install.
cmake --build "$build" >"$build/check_package.log" 2>&1 || { cat "$build/check_package.log" >&2; exit 1; }
rm -f "$build"/varnel_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
set -- "$build"/varnel_*.deb
[ -f "$1" ] || fail "no package was made"
deb="$1"
echo "check_package: $(basename "$deb")"

# Inspect: dependencies and contents.
control="$(dpkg-deb -I "$deb" control)"
depends="$(printf '%s\n' "$control" | sed -n 's/^Depends: //p')"
for dep in qt6-qpa-plugins fonts-noto-cjk qt6-translations-l10n libqt6widgets6 libqt6network6 libc6; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$dep\b" || fail "Depends lacks $dep: $depends"
done
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for path in ./usr/bin/varnel ./usr/bin/quodex ./usr/share/varnel/Varnel.cfg \
    ./usr/share/applications/org.varnel.Varnel.desktop \
    ./usr/share/metainfo/org.varnel.Varnel.metainfo.xml ./usr/share/mime/packages/varnel.xml \
    ./usr/share/icons/hicolor/scalable/apps/org.varnel.Varnel.svg \
    ./usr/share/icons/hicolor/48x48/apps/org.varnel.Varnel.png \
    ./usr/share/man/man1/varnel.1.gz ./usr/share/man/man1/quodex.1.gz; do
  printf '%s\n' "$contents" | grep -qx "$path" || fail "the package lacks $path"
done
# Nothing from the build or test trees, nothing outside /usr.
unexpected="$(printf '%s\n' "$contents" | grep -v '^\./usr/\(bin\|share\)/' | grep -vx '\./\|\./usr/' || true)"
[ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"

# Install, as a user would (a package of the same version is replaced). One
# check at a time on a machine: another would replace or remove our install.
exec 9>/tmp/varnel-package-check.lock
flock 9
cleanup() {
  [ "${KEEP_INSTALLED:-0}" = 1 ] || $SUDO apt-get remove -y -qq varnel >/dev/null 2>&1 || true
  rm -rf "$work"
}
work="$(mktemp -d)"
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --reinstall \
  -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
VARNEL_PREFIX="${VARNEL_PREFIX:-/usr}" sh "$root/scripts/check_installed.sh" "$root/samples"
echo "check_package: passed"
