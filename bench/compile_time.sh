#!/usr/bin/env bash
# What the derives cost a user's build: `cargo check` and `cargo build` of a
# crate that derives on N types, against the same crate with the generated
# code written out by hand and with a `macro_rules!` macro that generates
# it; then the clean build of zorv-derive itself, against the syn stack.
# bench/README.md describes the method.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/compile_time.sh [--runs R] [--sizes "N..."] [--work DIR] [--skip-user-crates] [--skip-clean-builds]
                             [--instructions]

  --runs R             timed runs of every variant (default 5, at least 5 for the figures)
  --sizes "N..."       the numbers of types (default "100 1000")
  --work DIR           where the generated crates and their builds go
                       (default ${TMPDIR:-/tmp}/zorv-compile-time; emptied first)
  --skip-user-crates   only time the clean builds
  --skip-clean-builds  only time the user crates
  --instructions       also count the instructions of each user crate's `cargo check`
                       under valgrind's callgrind, once per size: slow, but the same
                       on a loaded machine as on an idle one

ZORV_EXPAND names a zorv-expand program to use instead of building the one
in tools/zorv-expand/.
EOF
}

runs=5
sizes="100 1000"
work="${TMPDIR:-/tmp}/zorv-compile-time"
user_crates=1
clean_builds=1
instructions=0
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --skip-user-crates) user_crates=0; shift ;;
    --skip-clean-builds) clean_builds=0; shift ;;
    --instructions) instructions=1; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
cores=$(nproc)
# Every timed build compiles its crate whole, as cargo compiles a dependency:
# with incremental compilation a touched but unchanged crate would reuse its
# previous analysis, and the figures would measure the cache.
export CARGO_INCREMENTAL=0
rm -rf "$work"
mkdir -p "$work"

# Every build is of this copy of the checkout, so that edits made to the
# checkout while the benchmark runs do not rebuild anything in a timed run.
snapshot=$work/zorv-derive
mkdir -p "$snapshot"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
  tar --null -T - -cf -) | tar -C "$snapshot" -xf -

# The seconds that the command takes, as `wall processor`: the time it
# ran, and the processor time (user and system) of it and its children,
# which another load on the machine stretches less. Its output goes to the
# log, and a failure ends the benchmark.
log=$work/log.txt
seconds() {
  local TIMEFORMAT='%R %U %S' times
  if ! times=$({ time "$@" >>"$log" 2>&1; } 2>&1); then
    echo "error: \`$*\` failed in $PWD; see $log" >&2
    exit 1
  fi
  awk '{ printf "%.3f %.3f", $1, $2 + $3 }' <<<"$times"
}

median() {
  tr ' ' '\n' <<<"$*" | grep . | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# The median of the ratios of the runs of two lists taken in the same
# rounds: steadier than the ratio of the medians when the machine's speed
# drifts from round to round.
paired_ratio() {
  local -a a=($1) b=($2)
  local i ratios=""
  for ((i = 0; i < ${#a[@]}; i++)); do ratios+="$(ratio "${a[i]}" "${b[i]}") "; done
  median "$ratios"
}

# The crates timed side by side, in the order of each round: see
# bench/README.md.
all_variants=(derive hand macro empty)

# The derives that fit each kind of type. `Unsigned` fits none of them: the
# newtypes wrap signed numbers.
f64_derives="FromPrimitive, ToPrimitive, ZorvOps, ZorvCast, Zero, One, Zorv, Float, Signed"
i32_derives="FromPrimitive, ToPrimitive, ZorvOps, ZorvCast, Zero, One, Zorv, Signed"
enum_derives="FromPrimitive, ToPrimitive"
# What the traits need beyond the derives, the same in every variant.
std_derives="Clone, Copy, PartialEq, PartialOrd"

variants() {
  local i
  for ((i = 0; i < 16; i++)); do printf 'V%d, ' "$i"; done
}

# `Signed` and `Float` need `Neg`, which no derive forwards.
neg_impl() {
  printf 'impl Neg for %s {\n    type Output = Self;\n    fn neg(self) -> Self {\n        %s(-self.0)\n    }\n}\n' "$1" "$1"
}

# A newtype named $2 over $3, with the derives $4 when the style $1 is
# `derive`.
newtype() {
  local style=$1 name=$2 inner=$3 derives=$4
  if [[ $style == derive ]]; then
    printf '#[derive(%s, %s)]\n' "$std_derives" "$derives"
  else
    printf '#[derive(%s)]\n' "$std_derives"
  fi
  printf 'pub struct %s(pub %s);\n' "$name" "$inner"
  neg_impl "$name"
}

# The types, in turn a newtype over f64, one over i32 and an enum; $1 says
# how the impls come: from the derives, or from nowhere (the hand-written
# variant appends them).
types() {
  local style=$1 count=$2 i
  for ((i = 0; i < count; i++)); do
    case $((i % 3)) in
      0) newtype "$style" "F$i" f64 "$f64_derives" ;;
      1) newtype "$style" "I$i" i32 "$i32_derives" ;;
      2)
        [[ $style == derive ]] && printf '#[derive(%s)]\n' "$enum_derives"
        printf 'pub enum E%d { %s}\n' "$i" "$(variants)"
        ;;
    esac
  done
}

header() {
  printf '//! Generated by bench/compile_time.sh: %s types, %s.\n\n' "$1" "$2"
  printf '#![allow(dead_code)]\n\nuse core::ops::Neg;\n'
}

zorv_expand=${ZORV_EXPAND:-}
if ((user_crates)) && [[ -z $zorv_expand ]]; then
  echo "building zorv-expand" >&2
  seconds cargo build --offline --release --manifest-path "$snapshot/tools/zorv-expand/Cargo.toml" \
    --target-dir "$work/tools-target" >/dev/null
  zorv_expand=$work/tools-target/release/zorv-expand
fi

# The derives' code for one newtype, with its name turned into `$name`: the
# body of the macro_rules! variant's macro for that kind of newtype.
macro_body() {
  local name=$1 inner=$2 derives=$3 sample=$work/sample.rs
  printf '#[derive(%s)]\npub struct %s(pub %s);\n' "$derives" "$name" "$inner" >"$sample"
  "$zorv_expand" --no-rustfmt "$sample" | sed "s/\\b$name\\b/\$name/g"
}

# The macro_rules! variant of the enums: the enum and the code that the two
# derives generate for it, spelled with repetitions.
enum_macro() {
  cat <<'EOF'
macro_rules! zorv_enum {
    ($name:ident { $($variant:ident,)* }) => {
        pub enum $name { $($variant,)* }
        #[allow(non_upper_case_globals, unused_qualifications)]
        const _: () = {
            #[allow(clippy::useless_attribute)]
            #[allow(rust_2018_idioms)]
            extern crate zorv_traits as _zorv_traits;
            impl _zorv_traits::FromPrimitive for $name {
                #[allow(trivial_numeric_casts)]
                #[inline]
                fn from_i64(n: i64) -> ::core::option::Option<Self> {
                    $(if n == $name::$variant as i64 {
                        ::core::option::Option::Some($name::$variant)
                    } else)* {
                        ::core::option::Option::None
                    }
                }
                #[inline]
                fn from_u64(n: u64) -> ::core::option::Option<Self> {
                    Self::from_i64(n as i64)
                }
            }
        };
        #[allow(non_upper_case_globals, unused_qualifications)]
        const _: () = {
            #[allow(clippy::useless_attribute)]
            #[allow(rust_2018_idioms)]
            extern crate zorv_traits as _zorv_traits;
            impl _zorv_traits::ToPrimitive for $name {
                #[inline]
                #[allow(trivial_numeric_casts)]
                fn to_i64(&self) -> ::core::option::Option<i64> {
                    ::core::option::Option::Some(match *self {
                        $($name::$variant => $name::$variant as i64,)*
                    })
                }
                #[inline]
                fn to_u64(&self) -> ::core::option::Option<u64> {
                    self.to_i64().map(|x| x as u64)
                }
            }
        };
    };
}
EOF
}

macro_crate_source() {
  local count=$1 i
  header "$count" "the impls generated by macro_rules! macros"
  printf '\nmacro_rules! zorv_f64 {\n    ($name:ident) => {\n'
  macro_body ZorvBenchF64 f64 "$f64_derives"
  printf '    };\n}\n\nmacro_rules! zorv_i32 {\n    ($name:ident) => {\n'
  macro_body ZorvBenchI32 i32 "$i32_derives"
  printf '    };\n}\n\n'
  enum_macro
  for ((i = 0; i < count; i++)); do
    case $((i % 3)) in
      0) printf '#[derive(%s)]\npub struct F%d(pub f64);\n' "$std_derives" "$i"; neg_impl "F$i"; printf 'zorv_f64!(F%d);\n' "$i" ;;
      1) printf '#[derive(%s)]\npub struct I%d(pub i32);\n' "$std_derives" "$i"; neg_impl "I$i"; printf 'zorv_i32!(I%d);\n' "$i" ;;
      2) printf 'zorv_enum!(E%d { %s});\n' "$i" "$(variants)" ;;
    esac
  done
}

# $2 is the folder of the zorv-derive crate to depend on, if any.
manifest() {
  local name=$1 derive_crate=${2:-}
  printf '[package]\nname = "%s"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n' "$name"
  printf '[lib]\npath = "src/lib.rs"\n\n[dependencies]\n'
  printf 'zorv-traits = { path = "%s/traits" }\n' "$snapshot"
  [[ -n $derive_crate ]] && printf 'zorv-derive = { path = "%s" }\n' "$derive_crate"
  # Its own workspace, out of any around the work directory.
  printf '\n[workspace]\n'
}

# A proc-macro crate of the same name whose ten derives take their input
# and return nothing: what invoking a derive costs the host by itself.
empty_derives=$work/empty-derives
empty_derives_crate() {
  mkdir -p "$empty_derives/src"
  printf '[package]\nname = "zorv-derive"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n' >"$empty_derives/Cargo.toml"
  printf '[lib]\nproc-macro = true\npath = "src/lib.rs"\n\n[workspace]\n' >>"$empty_derives/Cargo.toml"
  {
    printf '//! Generated by bench/compile_time.sh: derives that generate nothing.\n\n'
    printf 'extern crate proc_macro;\n\nuse proc_macro::TokenStream;\n'
    local derive
    for derive in FromPrimitive ToPrimitive ZorvOps ZorvCast Zero One Zorv Float Signed Unsigned; do
      printf '\n#[proc_macro_derive(%s, attributes(zorv_traits))]\n' "$derive"
      printf 'pub fn %s(_: TokenStream) -> TokenStream {\n    TokenStream::new()\n}\n' \
        "$(sed 's/\([a-z]\)\([A-Z]\)/\1_\2/g' <<<"$derive" | tr '[:upper:]' '[:lower:]')"
    done
  } >"$empty_derives/src/lib.rs"
}

# Generates the variants of the crate with $1 types under $2.
generate() {
  local count=$1 dir=$2 variant
  for variant in "${all_variants[@]}"; do mkdir -p "$dir/$variant/src"; done
  manifest bench_derive "$snapshot" >"$dir/derive/Cargo.toml"
  manifest bench_hand >"$dir/hand/Cargo.toml"
  manifest bench_macro >"$dir/macro/Cargo.toml"
  manifest bench_empty_derives "$empty_derives" >"$dir/empty/Cargo.toml"
  {
    header "$count" "with the impls derived"
    printf 'use zorv_derive::{Float, FromPrimitive, One, Signed, ToPrimitive, Zero, Zorv, ZorvCast, ZorvOps};\n\n'
    types derive "$count"
  } >"$dir/derive/src/lib.rs"
  "$zorv_expand" --no-rustfmt "$dir/derive/src/lib.rs" >"$dir/expanded.rs"
  {
    header "$count" "with the derives' code written out by zorv-expand"
    printf '\n'
    types plain "$count"
    printf '\n'
    cat "$dir/expanded.rs"
  } >"$dir/hand/src/lib.rs"
  macro_crate_source "$count" >"$dir/macro/src/lib.rs"
  {
    header "$count" "deriving derives that generate nothing, with their code written out"
    printf 'use zorv_derive::{Float, FromPrimitive, One, Signed, ToPrimitive, Zero, Zorv, ZorvCast, ZorvOps};\n\n'
    types derive "$count"
    printf '\n'
    cat "$dir/expanded.rs"
  } >"$dir/empty/src/lib.rs"
}

# The instructions that the compiler runs to check each variant, the derives'
# own included, counted by callgrind through a rustc wrapper that runs only
# the generated crate under it.
count_instructions() {
  local dir=$1 variant wrapper=$work/callgrind-rustc
  if ! command -v valgrind >/dev/null; then
    say "instructions: valgrind is not installed; skipped"
    return
  fi
  cat >"$wrapper" <<'EOF'
#!/usr/bin/env bash
# Runs rustc, under callgrind when it compiles a crate of the benchmark.
rustc=$1
shift
case " $* " in
  *" --crate-name bench_"*)
    exec valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$ZORV_CALLGRIND_LOG" "$rustc" "$@" ;;
  *) exec "$rustc" "$@" ;;
esac
EOF
  chmod +x "$wrapper"
  declare -A counted=()
  for variant in "${all_variants[@]}"; do
    touch "$dir/$variant/src/lib.rs"
    # A target folder of its own: the wrapper must not make the timed
    # builds' dependencies stale.
    (cd "$dir/$variant" && CARGO_TARGET_DIR=$dir/target-instructions ZORV_CALLGRIND_LOG=$dir/$variant.callgrind \
      RUSTC_WRAPPER=$wrapper seconds cargo check --offline >/dev/null)
    counted[$variant]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/$variant.callgrind")
  done
  say "N=$count cargo check, instructions: derive ${counted[derive]}, hand-written ${counted[hand]}," \
    "macro_rules ${counted[macro]}, empty derives ${counted[empty]};" \
    "derive/hand-written $(ratio "${counted[derive]}" "${counted[hand]}")," \
    "derive/macro_rules $(ratio "${counted[derive]}" "${counted[macro]}")," \
    "empty/hand-written $(ratio "${counted[empty]}" "${counted[hand]}")"
}

declare -A label=([derive]="derive" [hand]="hand-written" [macro]="macro_rules" [empty]="empty derives")
report=$work/report.txt
: >"$report"
say() { printf '%s\n' "$*" | tee -a "$report"; }

say "zorv-derive compile-time benchmark: $runs runs, $cores cores, $(rustc --version)"

if ((user_crates)); then
  empty_derives_crate
  for count in $sizes; do
    dir=$work/n$count
    generate "$count" "$dir"
    export CARGO_TARGET_DIR=$dir/target
    # Warms the dependency cache, and checks that every variant compiles.
    for variant in "${all_variants[@]}"; do
      (cd "$dir/$variant" && seconds cargo build --offline >/dev/null && seconds cargo check --offline >/dev/null)
    done
    for command in check build; do
      declare -A walls=() cpus=()
      for ((run = 1; run <= runs; run++)); do
        for variant in "${all_variants[@]}"; do
          touch "$dir/$variant/src/lib.rs"
          measured=$(cd "$dir/$variant" && seconds cargo "$command" --offline)
          walls[$variant]+="${measured% *} "
          cpus[$variant]+="${measured#* } "
        done
      done
      for kind in walls cpus; do
        declare -n of=$kind
        derive_median=$(median "${of[derive]}")
        hand_median=$(median "${of[hand]}")
        macro_median=$(median "${of[macro]}")
        empty_median=$(median "${of[empty]}")
        heading="N=$count cargo $command:"
        [[ $kind == cpus ]] && heading="  processor time:"
        say "$heading derive ${derive_median} s, hand-written ${hand_median} s, macro_rules ${macro_median} s;" \
          "derive/hand-written $(ratio "$derive_median" "$hand_median"), derive/macro_rules $(ratio "$derive_median" "$macro_median")"
        say "    round by round: derive/hand-written $(paired_ratio "${of[derive]}" "${of[hand]}")," \
          "derive/macro_rules $(paired_ratio "${of[derive]}" "${of[macro]}")"
        say "    empty derives with the code written out ${empty_median} s: empty/hand-written" \
          "$(paired_ratio "${of[empty]}" "${of[hand]}") round by round"
        for variant in "${all_variants[@]}"; do
          echo "    ${label[$variant]} runs: ${of[$variant]}" >>"$report"
        done
        unset -n of
      done
    done
    unset CARGO_TARGET_DIR
    ((instructions)) && count_instructions "$dir"
  done
fi

# A proc-macro crate with nothing in it, and one that builds on the syn
# stack from Debian's sources, for the clean-build comparison.
proc_macro_crate() {
  local dir=$1 name=$2
  mkdir -p "$dir/src"
  printf '[package]\nname = "%s"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n' "$name" >"$dir/Cargo.toml"
  printf '[lib]\nproc-macro = true\npath = "src/lib.rs"\n\n' >>"$dir/Cargo.toml"
  printf '//! Generated by bench/compile_time.sh.\n' >"$dir/src/lib.rs"
}

syn_stack=""
if ((clean_builds)); then
  proc_macro_crate "$work/empty" bench_empty_proc_macro
  printf '[workspace]\n' >>"$work/empty/Cargo.toml"
  registry=/usr/share/cargo/registry
  syn=$(ls -d "$registry"/syn-1.* 2>/dev/null | sort -V | tail -n 1 || true)
  quote=$(ls -d "$registry"/quote-1.* 2>/dev/null | sort -V | tail -n 1 || true)
  proc_macro2=$(ls -d "$registry"/proc-macro2-1.* 2>/dev/null | sort -V | tail -n 1 || true)
  unicode_ident=$(ls -d "$registry"/unicode-ident-1.* 2>/dev/null | sort -V | tail -n 1 || true)
  if [[ -n $syn && -n $quote && -n $proc_macro2 && -n $unicode_ident ]]; then
    syn_stack=$work/syn-stack
    proc_macro_crate "$syn_stack" bench_syn_stack
    {
      printf '[dependencies]\nsyn = { path = "%s" }\nquote = { path = "%s" }\nproc-macro2 = { path = "%s" }\n\n' \
        "$syn" "$quote" "$proc_macro2"
      printf '[patch.crates-io]\nsyn = { path = "%s" }\nquote = { path = "%s" }\n' "$syn" "$quote"
      printf 'proc-macro2 = { path = "%s" }\nunicode-ident = { path = "%s" }\n\n[workspace]\n' \
        "$proc_macro2" "$unicode_ident"
    } >>"$syn_stack/Cargo.toml"
    printf 'use proc_macro2 as _;\nuse quote as _;\nuse syn as _;\n' >>"$syn_stack/src/lib.rs"
  else
    say "syn stack: Debian's librust-syn-dev, librust-quote-dev and librust-proc-macro2-dev are not installed; skipped"
  fi

  declare -A clean=()
  crates="zorv-derive empty"
  [[ -n $syn_stack ]] && crates="zorv-derive syn-stack empty"
  for ((run = 1; run <= runs; run++)); do
    for jobs in 2 "$cores"; do
      for crate in $crates; do
        case $crate in
          zorv-derive) dir=$snapshot; package=(-p zorv-derive) ;;
          syn-stack) dir=$syn_stack; package=() ;;
          empty) dir=$work/empty; package=() ;;
        esac
        target=$work/clean-target/$crate
        rm -rf "$target"
        measured=$(cd "$dir" && CARGO_TARGET_DIR=$target seconds cargo build --offline -j "$jobs" "${package[@]}")
        clean[$crate-$jobs]+="${measured% *} "
      done
    done
  done
  for jobs in 2 "$cores"; do
    line="clean build, -j $jobs:"
    for crate in $crates; do
      line+=" $crate $(median "${clean[$crate-$jobs]}") s,"
      echo "  $crate -j $jobs runs: ${clean[$crate-$jobs]}" >>"$report"
    done
    if [[ -n $syn_stack ]]; then
      line+=" zorv-derive/syn-stack $(ratio "$(median "${clean[zorv-derive-$jobs]}")" "$(median "${clean[syn-stack-$jobs]}")")"
    fi
    say "${line%,}"
  done
  library=$(ls "$work/clean-target/zorv-derive/debug/deps/"libzorv_derive-*.so)
  say "zorv-derive proc-macro library (debug build): $(stat -c %s "$library") bytes"
fi

echo "report: $report; build output: $log" >&2
