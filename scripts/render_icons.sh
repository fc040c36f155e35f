#!/bin/sh
# Renders the icon's PNG sizes from packaging/icons/varnel.svg (run after
# changing the picture, then commit the PNGs; the build installs them as they
# are). Needs rsvg-convert (Debian package librsvg2-bin).
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/packaging/icons/varnel.svg" \
    -o "$root/packaging/icons/png/varnel-$size.png"
done
