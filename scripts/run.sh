#!/bin/sh
# Builds the viewer and opens it on the file given (default: the sample
# certificate).
#   scripts/run.sh [file]             the viewer, on the user's display
#   scripts/run.sh --quodex [file]    the console dump engine instead (default:
#                                     the certificate in DER; quodex reads no PEM)
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
sh "$root/scripts/deps.sh"
if [ ! -f "$root/build/build.ninja" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$root/build" --target varnel quodex >/dev/null

mode=viewer
if [ "$1" = "--quodex" ]; then
  mode=quodex
  shift
fi
if [ "$mode" = quodex ]; then
  file="${1:-$root/samples/sample-cert.der}"
else
  file="${1:-$root/samples/sample-cert.pem}"
fi
case "$file" in
  /*) ;;
  *) file="$(pwd)/$file" ;;
esac

if [ "$mode" = quodex ]; then
  exec "$root/build/quodex" "$file"
fi

# The viewer writes its configuration file into its current directory on
# first start: run it from the build tree, not from the sources.
cd "$root/build"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  exec ./varnel "$file"
fi
if command -v xvfb-run >/dev/null 2>&1; then
  echo "run.sh: no DISPLAY or WAYLAND_DISPLAY; running the viewer under xvfb-run" >&2
  echo "run.sh: (a virtual screen: nothing shows; stop it with Ctrl+C)" >&2
  exec xvfb-run -a ./varnel "$file"
fi
echo "run.sh: no display to show the viewer on, and xvfb-run is not installed." >&2
echo "run.sh: try: scripts/run.sh --quodex \"$file\"" >&2
exit 1
