#!/bin/sh
# Installs what a fresh Debian 12 machine lacks for building and testing.
# Quick when everything is already there.
set -e
PKGS="cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev googletest \
qt6-base-dev libgl-dev fonts-noto-cjk xvfb xauth openssl python3 clang-format \
desktop-file-utils appstream libglib2.0-bin shared-mime-info dpkg-dev man-db groff-base \
qt6-qpa-plugins qt6-translations-l10n qt6-tools-dev qt6-l10n-tools"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
