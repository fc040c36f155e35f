#!/bin/sh
# Builds and runs every test: a normal build, its install (staged under a
# temporary prefix, then as a Debian package installed on this machine), a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz smoke.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
sh scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

sh scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")
sh scripts/check_staged_install.sh build
sh scripts/check_package.sh build

sh scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DVARNEL_BENCH=OFF
(cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$jobs")

if [ -x scripts/fuzz.sh ]; then
  sh scripts/fuzz.sh smoke
fi
echo "All tests passed."
