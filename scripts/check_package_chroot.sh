#!/bin/sh
# Proves the Debian package on a clean Debian 12: builds it, makes a minimal
# bookworm system with debootstrap, installs the package there with apt-get
# (which fetches its dependencies from the mirror) and runs the installed-
# program checks inside. Needs root and a network connection to the mirror;
# takes some minutes. Not part of the test command.
#
#   sh scripts/check_package_chroot.sh [BUILD_DIR]     (default: build)
#
# DEBIAN_MIRROR: default http://deb.debian.org/debian
# CHROOT_DIR: a directory to keep the bookworm system in and reuse (the
#   package is removed from it again); default: a temporary one.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/${1:-build}"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
fail() { echo "check_package_chroot: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot)"
if ! command -v debootstrap >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

cmake --build "$build" >/dev/null
rm -f "$build"/varnel_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
set -- "$build"/varnel_*.deb
deb="$1"
[ -f "$deb" ] || fail "no package was made"

keep=1
target="${CHROOT_DIR:-}"
if [ -z "$target" ]; then
  target="$(mktemp -d /var/tmp/varnel-bookworm.XXXXXX)"
  chmod 755 "$target"  # the system's own users (_apt, man) must enter it
  keep=0
fi
cleanup() {
  umount "$target/proc" 2>/dev/null || true
  umount "$target/dev/pts" 2>/dev/null || true
  umount "$target/dev/shm" 2>/dev/null || true
  if [ "$keep" = 0 ]; then
    rm -rf "$target"
  else
    rm -rf "$target/tmp/check"
  fi
}
trap cleanup EXIT

if [ ! -x "$target/usr/bin/apt-get" ]; then
  echo "check_package_chroot: debootstrap bookworm into $target"
  debootstrap --variant=minbase bookworm "$target" "$mirror" >"$target.debootstrap.log" 2>&1 ||
    { tail -n 30 "$target.debootstrap.log" >&2; fail "debootstrap failed"; }
  rm -f "$target.debootstrap.log"
fi
cp /etc/resolv.conf "$target/etc/resolv.conf"
mount -t proc proc "$target/proc"
mkdir -p "$target/dev/shm" "$target/dev/pts"
mount -t tmpfs tmpfs "$target/dev/shm"
mount -t devpts devpts "$target/dev/pts" 2>/dev/null || true
mkdir -p "$target/tmp/check/samples"
cp "$deb" "$target/tmp/check/"
cp "$root/samples/sample-cert.der" "$root/samples/sample-cert.pem" "$target/tmp/check/samples/"
cp "$root/scripts/check_installed.sh" "$target/tmp/check/"

# What a desktop system has anyway: the tools that register desktop entries
# and read manual pages. Then the package, dependencies from the mirror.
chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive /bin/sh -e -c '
  cd /tmp/check
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends desktop-file-utils man-db >/dev/null
  apt-get install -y -qq --no-install-recommends ./varnel_*.deb >apt.log 2>&1 || { cat apt.log; exit 1; }
  echo "installed: $(dpkg-query -W -f="\${Package} \${Version}" varnel)"
  sh ./check_installed.sh /tmp/check/samples
  apt-get remove -y -qq varnel >/dev/null
' || fail "the package does not install or work on a clean Debian 12"
echo "check_package_chroot: passed"
