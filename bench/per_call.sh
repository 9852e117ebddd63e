#!/usr/bin/env bash
# The instructions of one derive call in the core, as the bridge makes it:
# `zorv_expand` with ZORV_SPELL_RUNS and its `zorv_free`, for each derive on
# a few inputs. The driver, per_call.c, reaches the core through src/abi.h
# alone and is linked with the archive that the build script makes when the
# derive crate is a dependency, compiled as a user's build compiles it.
# callgrind counts the driver with N calls and with 2N; the difference over
# N is one call, with everything done once (loading, the input records, the
# first allocations) left out. bench/README.md describes it.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/per_call.sh [--calls N] [--work DIR] [CHECKOUT]

  --calls N    the calls of the shorter run (default 100); the longer makes 2N
  --work DIR   where the build and the counts go
               (default ${TMPDIR:-/tmp}/zorv-per-call; emptied first)
  CHECKOUT     the checkout of zorv-derive to measure (default: the one this
               script is in); its src/abi.h and its build script are used

It needs cargo, a C compiler (CC, default cc), a C++ compiler driver to link
(CXX, default c++) and valgrind.
EOF
}

calls=100
work="${TMPDIR:-/tmp}/zorv-per-call"
bench=$(cd "$(dirname "$0")" && pwd)
checkout=$(dirname "$bench")
while (($#)); do
  case $1 in
    --calls) calls=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) checkout=$(cd "$1" && pwd); shift ;;
  esac
done

command -v valgrind >/dev/null || { echo "error: per_call.sh needs valgrind" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/dependent/src" "$work/inputs"
log=$work/log.txt

# The core as a user's build compiles it: the build script of the derive
# crate as a dependency, with two jobs, as in the clean builds that
# compile_time.sh --as-dependency measures.
{
  printf '[package]\nname = "bench_dependent"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n'
  printf '[dependencies]\nzorv-derive = { path = "%s" }\n\n[workspace]\n' "$checkout"
} >"$work/dependent/Cargo.toml"
: >"$work/dependent/src/lib.rs"
sysroot=$(rustc --print sysroot)
echo "building the derive crate's core" >&2
if ! (cd "$work/dependent" && CARGO_TARGET_DIR=$work/target "$sysroot/bin/cargo" build --offline -j 2 >>"$log" 2>&1); then
  echo "error: the build of $checkout failed; see $log" >&2
  exit 1
fi
archives=("$work"/target/debug/build/zorv-derive-*/out/lib*.a)
if ((${#archives[@]} != 1)) || [[ ! -f ${archives[0]} ]]; then
  echo "error: expected one archive in the build script's output, found: ${archives[*]}" >&2
  exit 1
fi

driver=$work/per_call
"${CC:-cc}" -std=c11 -O1 -Wall -Wextra -Werror -I"$checkout/src" -c "$bench/per_call.c" -o "$driver.o"
"${CXX:-c++}" "$driver.o" "${archives[0]}" -o "$driver"

printf 'struct Meters(f64);\n' >"$work/inputs/Meters"
printf 'enum Color { Red, Blue, Green = 42 }\n' >"$work/inputs/Color"
printf 'struct Wide(core::num::Wrapping<some::deep::Path<u64>>);\n' >"$work/inputs/LongInner"
for variants in 16 1000; do
  {
    printf '#[repr(u32)] pub enum Many {'
    for ((i = 0; i < variants; i++)); do printf ' V%d,' "$i"; done
    printf ' }\n'
  } >"$work/inputs/Many$variants"
done

cases=(
  "FromPrimitive Meters" "ToPrimitive Meters" "ZorvOps Meters" "ZorvCast Meters" "Zero Meters" "One Meters"
  "Zorv Meters" "Float Meters" "Signed Meters" "Unsigned Meters"
  "FromPrimitive Color" "ToPrimitive Color" "Unsigned Color" "Float LongInner"
  "FromPrimitive Many16" "ToPrimitive Many16" "FromPrimitive Many1000" "ToPrimitive Many1000"
)

# The instructions of the driver making $3 calls of derive $1 on input $2.
instructions() {
  local out=$work/counts/$1-$2-$3
  mkdir -p "$work/counts"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$out.log" \
    "$driver" "$1" "$work/inputs/$2" "$3" >"$out.txt"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out.log"
}

report=$work/report.txt
{
  echo "Instructions per derive call in the core of $checkout ($(git -C "$checkout" rev-parse --short HEAD))" \
    "by (count of $((2 * calls)) calls - count of $calls calls) / $calls:"
  echo
  echo "| derive | input | input records | output records | instructions per call |"
  echo "|---|---|---|---|---|"
} | tee "$report"
for case in "${cases[@]}"; do
  read -r derive input <<<"$case"
  once=$(instructions "$derive" "$input" "$calls")
  twice=$(instructions "$derive" "$input" $((2 * calls)))
  sizes=$(sed -n 's/.*: \([0-9]*\) input records, \([0-9]*\) output records/\1 | \2/p' \
    "$work/counts/$derive-$input-$calls.txt")
  printf '| %s | %s | %s | %s |\n' "$derive" "$input" "$sizes" \
    "$(awk -v a="$once" -v b="$twice" -v n="$calls" 'BEGIN { printf "%.0f", (b - a) / n }')" | tee -a "$report"
done
echo "report: $report" >&2
