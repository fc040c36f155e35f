#!/bin/sh
# Configures and builds one tree: scripts/build.sh <dir> [cmake options...]
# Uses ccache when the machine has it (rebuilds of other trees get faster).
set -e
dir="$1"; shift
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -f "$root/$dir/build.ninja" ]; then
  launcher=""
  if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  fi
  cmake -S "$root" -B "$root/$dir" -G Ninja $launcher "$@" >/dev/null
fi
cmake --build "$root/$dir"
