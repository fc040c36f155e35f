#!/bin/sh
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them.
#
#   sh scripts/fuzz.sh smoke
#       about a minute per target over its seeds and regression inputs, in a
#       throw-away corpus; fails on the first crash, leak, timeout or abort.
#   sh scripts/fuzz.sh run <seconds> [target...]
#       long runs, all named targets at once at the lowest priority, each
#       growing fuzz/corpus-<target>/; every crash, timeout or memory excess
#       is kept in fuzz/artifacts/ and the run goes on.
#       Prints executions and CPU time per target and appends them to
#       fuzz/artifacts/runs.log.
#   sh scripts/fuzz.sh totals
#       sums of fuzz/artifacts/runs.log per target.
#
# Targets: engine config input_prep dump_store schema (all when none is named).
# FUZZ_SMOKE_SECONDS overrides the smoke time per target (default 55);
# FUZZ_FORK sets the number of fuzzing processes per target in long runs.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
all_targets="engine config input_prep dump_store schema"

usage() {
  echo "usage: sh scripts/fuzz.sh smoke | run <seconds> [target...] | totals" >&2
  exit 2
}

# Options per target: the longest input and what else the target needs.
target_options() {
  case "$1" in
    engine) echo "-max_len=8192 -close_fd_mask=1 -dict=fuzz/engine.dict" ;;
    config) echo "-max_len=8192 -close_fd_mask=1 -dict=fuzz/config.dict" ;;
    input_prep) echo "-max_len=8192 -dict=fuzz/input_prep.dict" ;;
    dump_store) echo "-max_len=16384 -dict=fuzz/dump_store.dict" ;;
    schema) echo "-max_len=16384 -dict=fuzz/schema.dict" ;;
    *) echo "unknown target: $1" >&2; exit 2 ;;
  esac
}

build() {
  if [ ! -f build-fuzz/build.ninja ]; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVARNEL_FUZZ=ON -DVARNEL_GUI=OFF -DVARNEL_TESTS=OFF -DVARNEL_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  fi
  names=""
  for t in "$@"; do names="$names ${t}_fuzz"; done
  cmake --build build-fuzz -j2 --target $names
}

# Input directories of a target: seeds, then the regression inputs if any.
input_dirs() {
  dirs="fuzz/seeds/$1"
  [ -d "fuzz/regressions/$1" ] && dirs="$dirs fuzz/regressions/$1"
  echo "$dirs"
}

# Prints "<executions> <cpu seconds>" from a log and the output of `times`.
summarise() {
  log="$1"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  # Fork mode reports "#<executions>: cov: ..." lines instead.
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -n 1)
  cpu=$(tail -n 1 "$log.times" | awk '{
    n = split($1 " " $2, t, " "); s = 0
    for (i = 1; i <= n; i++) { split(t[i], p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
    printf "%.1f", s }')
  echo "${runs:-0} ${cpu:-0}"
}

# run_target <target> <seconds> <corpus dir> <artifact prefix> <log>
# FUZZ_NICE and FUZZ_MODE (extra libFuzzer options) come from the caller.
run_target() {
  t="$1"; seconds="$2"; corpus="$3"; prefix="$4"; log="$5"
  set +e
  (
    # shellcheck disable=SC2046
    ${FUZZ_NICE:-} "build-fuzz/fuzz/${t}_fuzz" $(target_options "$t") ${FUZZ_MODE:-} \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$prefix" "$corpus" $(input_dirs "$t") >"$log" 2>&1
    status=$?
    times >"$log.times"
    exit $status
  )
  status=$?
  set -e
  return $status
}

# The targets write their scratch files under TMPDIR; memory is faster than disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR=/dev/shm
  export TMPDIR
fi

mode="${1:-}"
case "$mode" in
  smoke)
    [ $# -eq 1 ] || usage
    seconds="${FUZZ_SMOKE_SECONDS:-55}"
    build $all_targets
    work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-fuzz-smoke.XXXXXX")
    failed=""
    for t in $all_targets; do
      mkdir -p "$work/corpus-$t"
      if run_target "$t" "$seconds" "$work/corpus-$t" "$work/$t-" "$work/$t.log"; then
        set -- $(summarise "$work/$t.log")
        echo "fuzz smoke: $t: $1 executions, ${2}s CPU"
      else
        echo "fuzz smoke: $t FAILED; its log:" >&2
        grep -v '^#' "$work/$t.log" | tail -n 60 >&2
        mkdir -p fuzz/artifacts
        cp "$work/$t-"* fuzz/artifacts/ 2>/dev/null && echo "input kept in fuzz/artifacts/" >&2
        failed="$failed $t"
      fi
    done
    rm -rf "$work"
    if [ -n "$failed" ]; then
      echo "fuzz smoke failed:$failed" >&2
      exit 1
    fi
    ;;
  run)
    [ $# -ge 2 ] || usage
    seconds="$2"; shift 2
    targets="${*:-$all_targets}"
    build $targets
    mkdir -p fuzz/artifacts
    # Idle CPU only; a crash is kept and the run goes on in a new process.
    FUZZ_NICE="nice -n 19"
    FUZZ_MODE="-fork=${FUZZ_FORK:-1} -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
    pids=""
    for t in $targets; do
      mkdir -p "fuzz/corpus-$t"
      run_target "$t" "$seconds" "fuzz/corpus-$t" "fuzz/artifacts/$t-" "fuzz/artifacts/$t.log" &
      pids="$pids $!"
    done
    status=0
    for pid in $pids; do
      wait "$pid" || status=1
    done
    for t in $targets; do
      set -- $(summarise "fuzz/artifacts/$t.log")
      crashes=$(ls fuzz/artifacts/ | grep -c "^$t-" || true)
      line="$(date -u +%Y-%m-%dT%H:%MZ) $t: $1 executions, ${2}s CPU, ${crashes} artifacts"
      echo "$line"
      echo "$line" >>fuzz/artifacts/runs.log
    done
    exit $status
    ;;
  totals)
    [ -f fuzz/artifacts/runs.log ] || { echo "no runs logged yet"; exit 0; }
    awk '{ t = $2; sub(":", "", t); runs[t] += $3; cpu[t] += $5 + 0 }
      END { for (t in runs) printf "%s: %d executions, %.2f CPU hours\n", t, runs[t], cpu[t] / 3600 }' \
      fuzz/artifacts/runs.log
    ;;
  *) usage ;;
esac
