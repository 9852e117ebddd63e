#!/usr/bin/env bash
# Builds the fuzz targets and runs each for half of SECONDS, starting from
# its seeds and the corpus earlier runs left in build/fuzz/work/. Fails on
# any crash, leak, timeout (a second on one input), memory blow-up or
# sanitizer report; the input that caused it is kept in build/fuzz/artifacts/.
#
#   fuzz/run.sh SECONDS            one process per target
#   FUZZ_JOBS=8 fuzz/run.sh 3600   eight processes per target (fork mode)
set -euo pipefail

if [[ $# -ne 1 || ! $1 =~ ^[0-9]+$ || $1 -lt 2 ]]; then
  echo "usage: $0 SECONDS (at least 2)" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
jobs="${FUZZ_JOBS:-1}"
seconds=$(($1 / 2))

cd "$root"
cmake --workflow --preset fuzz >/dev/null

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=0
for target in records text; do
  dictionary=()
  case $target in
    records) seeds="$build/fuzz/corpus/records" ;;
    text)
      seeds="$root/fuzz/corpus/text"
      dictionary=(-dict="$root/fuzz/rust.dict")
      ;;
  esac
  work="$build/work/$target"
  log="$build/logs/$target.log"
  mkdir -p "$work" "$build/artifacts" "$build/logs"
  flags=(-max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$build/artifacts/$target-" "${dictionary[@]}")
  if ((jobs > 1)); then
    # Fork mode goes on past crashes, timeouts and memory blow-ups unless told not to.
    flags+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  fi
  status=0
  "$build/fuzz/${target}_fuzzer" "${flags[@]}" "$work" "$seeds" >"$log" 2>&1 || status=$?
  # A run stops at its first finding, so the executions are those of the
  # final statistics, or in fork mode of the last progress line.
  executions="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  if [[ -z $executions ]]; then
    executions="$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)"
  fi
  if ((status != 0)) || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log"; then
    echo "${target}_fuzzer: FAILED (exit $status) after ${executions:-?} executions; log: $log" >&2
    tail -n 40 "$log" >&2
    failed=1
  else
    echo "${target}_fuzzer: ${executions:-?} executions in ${seconds}s, no finding"
  fi
done
exit "$failed"
