#!/usr/bin/env bash
# What the derives cost a user's build: `cargo check` and `cargo build` of a
# crate that derives on N types, against the same crate with the generated
# code written out by hand, with a `macro_rules!` macro that generates it
# and with the same derives written on syn; then the clean build of
# zorv-derive itself, or of a crate that depends on it, against that
# syn-based crate with its whole stack. bench/README.md describes the method.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/compile_time.sh [--runs R] [--sizes "N..."] [--jobs "J..."] [--no-pin] [--work DIR]
                             [--skip-user-crates] [--skip-clean-builds] [--as-dependency]
                             [--instructions] [--checkout DIR]

  --runs R             timed runs of every variant (default 5, at least 5 for the figures)
  --sizes "N..."       the numbers of types (default "100 1000")
  --jobs "J..."        the `cargo build -j J` of the clean builds (default 2)
  --no-pin             let the clean builds run on every processor; by default a
                       build with -j J is pinned to J processors, as on a J-core machine
  --work DIR           where the generated crates and their builds go
                       (default ${TMPDIR:-/tmp}/zorv-compile-time; emptied first)
  --skip-user-crates   only time the clean builds
  --skip-clean-builds  only time the user crates
  --as-dependency      the clean builds are of a small crate that depends on each
                       derive crate, as a user's build compiles it, and the syn-based
                       crate is also built with syn's default features off
  --instructions       also count instructions under valgrind's callgrind, once:
                       each user crate's `cargo check`, and each clean build with
                       -j 2 (cargo and every process it starts); slow, but the same
                       on a loaded machine as on an idle one
  --checkout DIR       the checkout of zorv-derive to measure (default: the one this
                       script is in); the syn-based crate and the vendored sources
                       are still this script's, so that two checkouts are measured
                       against the same

ZORV_EXPAND names a zorv-expand program to use instead of building the one
in tools/zorv-expand/. ZORV_VENDOR names the folder that holds the sources of
syn 2, quote, proc-macro2 and unicode-ident for the syn-based crate (default
../shared/vendor beside this script's checkout); without them, that
comparison is skipped.
EOF
}

runs=5
sizes="100 1000"
jobs_list=2
pin=1
work="${TMPDIR:-/tmp}/zorv-compile-time"
user_crates=1
clean_builds=1
instructions=0
as_dependency=0
bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --jobs) jobs_list=$2; shift 2 ;;
    --no-pin) pin=0; shift ;;
    --work) work=$2; shift 2 ;;
    --skip-user-crates) user_crates=0; shift ;;
    --skip-clean-builds) clean_builds=0; shift ;;
    --instructions) instructions=1; shift ;;
    --as-dependency) as_dependency=1; shift ;;
    --checkout) root=$(cd "$2" && pwd); shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

vendor=${ZORV_VENDOR:-$(dirname "$bench")/../shared/vendor}
cores=$(nproc)
# The toolchain's own cargo and rustc, not rustup's proxies: a proxy would
# add its start-up to every build and every compiler run, and callgrind
# would count it.
sysroot=$(rustc --print sysroot)
cargo=$sysroot/bin/cargo
[[ -x $cargo ]] || cargo=$(command -v cargo)
export RUSTC=$sysroot/bin/rustc
# Every timed build compiles its crate whole, as cargo compiles a dependency:
# with incremental compilation a touched but unchanged crate would reuse its
# previous analysis, and the figures would measure the cache.
export CARGO_INCREMENTAL=0
rm -rf "$work"
mkdir -p "$work"

# Copies the files of folder $1 that git tracks or would track to $2.
copy_tracked() {
  mkdir -p "$2"
  (cd "$1" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$2" -xf -
}

# Every build is of this copy of the checkout, so that edits made to the
# checkout while the benchmark runs do not rebuild anything in a timed run.
snapshot=$work/zorv-derive
copy_tracked "$root" "$snapshot"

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

report=$work/report.txt
: >"$report"
say() { printf '%s\n' "$*" | tee -a "$report"; }

say "zorv-derive compile-time benchmark of $root ($(git -C "$root" rev-parse --short HEAD)):" \
  "$runs runs, $cores cores, $("$RUSTC" --version)"

# The syn-based crate, bench/syn-fixture, with its dependencies patched to
# the sources in $vendor: the registry is out of reach.
vendored() { ls -d "$vendor"/"$1".* 2>/dev/null | sort -V | tail -n 1 || true; }
syn_source=$(vendored syn-2)
quote_source=$(vendored quote-1)
proc_macro2_source=$(vendored proc-macro2-1)
unicode_ident_source=$(vendored unicode-ident-1)
vendor_patch() {
  printf '\n[patch.crates-io]\nproc-macro2 = { path = "%s" }\nquote = { path = "%s" }\n' \
    "$proc_macro2_source" "$quote_source"
  printf 'syn = { path = "%s" }\nunicode-ident = { path = "%s" }\n' "$syn_source" "$unicode_ident_source"
}
fixture=""
if [[ -n $syn_source && -n $quote_source && -n $proc_macro2_source && -n $unicode_ident_source ]]; then
  fixture=$work/syn-fixture
  copy_tracked "$bench/syn-fixture" "$fixture"
  vendor_patch >>"$fixture/Cargo.toml"
else
  say "syn-based crate: $vendor holds no sources of syn 2, quote, proc-macro2 and unicode-ident" \
    "(ZORV_VENDOR names another folder); every comparison with it is skipped"
fi

# The crates timed side by side, in the order of each round: see
# bench/README.md.
all_variants=(derive hand macro empty)
[[ -n $fixture ]] && all_variants+=(syn)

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
if { ((user_crates)) || [[ -n $fixture ]]; } && [[ -z $zorv_expand ]]; then
  echo "building zorv-expand" >&2
  seconds "$cargo" build --offline --release --manifest-path "$snapshot/tools/zorv-expand/Cargo.toml" \
    --target-dir "$work/tools-target" >/dev/null
  zorv_expand=$work/tools-target/release/zorv-expand
fi

# Whether the syn-based crate generates what zorv-derive generates: its
# dump program and `zorv-expand --tokens` print every token of every
# expansion of the same types (kind, text, spacing, delimiter and where its
# span comes from) and every refusal with its message, and the two outputs
# must be equal. A difference ends the benchmark, which would otherwise
# compare crates that do different work.
check_fixture_output() {
  local dir=$work/output-check compared=compared.rs ours=0 theirs=0
  mkdir -p "$dir"
  (cd "$fixture" && seconds "$cargo" build --offline --features dump --bin dump-expansions \
    --target-dir "$dir/target" >/dev/null)
  # The viewer's own warnings (a generic type, say) are not the derives'
  # output, and the fixture has no viewer to give them.
  (cd "$fixture" && "$zorv_expand" --tokens "$compared" >"$dir/zorv-derive.txt" 2>"$dir/viewer.err") || ours=$?
  grep -v '^warning: ' "$dir/viewer.err" >"$dir/zorv-derive.err" || true
  (cd "$fixture" && "$dir/target/debug/dump-expansions" "$compared" >"$dir/syn-fixture.txt" \
    2>"$dir/syn-fixture.err") || theirs=$?
  if [[ ! -s $dir/zorv-derive.txt || $ours != "$theirs" ]] || ! cmp -s "$dir/zorv-derive.txt" "$dir/syn-fixture.txt" ||
    ! cmp -s "$dir/zorv-derive.err" "$dir/syn-fixture.err"; then
    echo "error: the syn-based crate does not generate what zorv-derive generates for $compared" \
      "(exit status $theirs against $ours); compare the .txt and .err files in $dir" >&2
    exit 1
  fi
  say "syn-based crate: the same tokens as zorv-derive in the $(grep -c '^// ' "$dir/zorv-derive.txt") expansions" \
    "of $compared, and the same $(wc -l <"$dir/zorv-derive.err") refusals"
}
[[ -n $fixture ]] && check_fixture_output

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

# $2 is the folder of the crate to depend on as zorv-derive, if any, and
# $3 its package name.
manifest() {
  local name=$1 derive_crate=${2:-} package=${3:-zorv-derive}
  printf '[package]\nname = "%s"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n' "$name"
  printf '[lib]\npath = "src/lib.rs"\n\n[dependencies]\n'
  printf 'zorv-traits = { path = "%s/traits" }\n' "$snapshot"
  [[ -n $derive_crate ]] && printf 'zorv-derive = { package = "%s", path = "%s" }\n' "$package" "$derive_crate"
  # Its own workspace, out of any around the work directory.
  printf '\n[workspace]\n'
  # A patch holds only in the workspace's root manifest.
  [[ $package == zorv-syn-fixture ]] && vendor_patch
  return 0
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
  if [[ -n $fixture ]]; then
    manifest bench_syn "$fixture" zorv-syn-fixture >"$dir/syn/Cargo.toml"
    cp "$dir/derive/src/lib.rs" "$dir/syn/src/lib.rs"
  fi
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
      RUSTC_WRAPPER=$wrapper seconds "$cargo" check --offline >/dev/null)
    counted[$variant]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/$variant.callgrind")
  done
  say "N=$count cargo check, instructions: derive ${counted[derive]}, hand-written ${counted[hand]}," \
    "macro_rules ${counted[macro]}, empty derives ${counted[empty]};" \
    "derive/hand-written $(ratio "${counted[derive]}" "${counted[hand]}")," \
    "derive/macro_rules $(ratio "${counted[derive]}" "${counted[macro]}")," \
    "empty/hand-written $(ratio "${counted[empty]}" "${counted[hand]}")"
  if [[ -n $fixture ]]; then
    say "  syn-based ${counted[syn]}; derive/syn-based $(ratio "${counted[derive]}" "${counted[syn]}")"
  fi
}

declare -A label=([derive]="derive" [hand]="hand-written" [macro]="macro_rules" [empty]="empty derives"
  [syn]="syn-based")

if ((user_crates)); then
  empty_derives_crate
  for count in $sizes; do
    dir=$work/n$count
    generate "$count" "$dir"
    export CARGO_TARGET_DIR=$dir/target
    # Warms the dependency cache, and checks that every variant compiles.
    for variant in "${all_variants[@]}"; do
      (cd "$dir/$variant" && seconds "$cargo" build --offline >/dev/null && seconds "$cargo" check --offline >/dev/null)
    done
    for command in check build; do
      declare -A walls=() cpus=()
      for ((run = 1; run <= runs; run++)); do
        for variant in "${all_variants[@]}"; do
          touch "$dir/$variant/src/lib.rs"
          measured=$(cd "$dir/$variant" && seconds "$cargo" "$command" --offline)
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
        if [[ -n $fixture ]]; then
          say "    syn-based $(median "${of[syn]}") s: derive/syn-based $(paired_ratio "${of[derive]}" "${of[syn]}")" \
            "round by round"
        fi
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

# A proc-macro crate with nothing in it: the floor of any clean build.
proc_macro_crate() {
  local dir=$1 name=$2
  mkdir -p "$dir/src"
  printf '[package]\nname = "%s"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n' "$name" >"$dir/Cargo.toml"
  printf '[lib]\nproc-macro = true\npath = "src/lib.rs"\n\n[workspace]\n' >>"$dir/Cargo.toml"
  printf '//! Generated by bench/compile_time.sh.\n' >"$dir/src/lib.rs"
}

# The processors of this process, one a line.
allowed_cpus() {
  awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status | tr ',' '\n' |
    awk -F- '{ last = NF == 2 ? $2 : $1; for (cpu = $1; cpu <= last; cpu++) print cpu }'
}

# The command that runs a build with -j $1 on $1 processors, as on a machine
# with that many cores: the last ones allowed, when there are more.
pinning() {
  pinned=()
  local -a allowed
  mapfile -t allowed < <(allowed_cpus)
  if ((pin)) && command -v taskset >/dev/null && ((${#allowed[@]} > $1)); then
    pinned=(taskset -c "$(printf '%s\n' "${allowed[@]:${#allowed[@]}-$1}" | paste -sd, -)")
  fi
}

# The clean builds compared, and how each starts: zorv-derive; the syn-based
# crate with its stack; the syn-based crate alone, in a tree where syn,
# quote and proc-macro2 are already built (its target folder keeps them,
# and the crate's touched source makes cargo compile the crate again, whole,
# as incremental compilation is off); the empty proc-macro crate. With
# --as-dependency, each is the build of a crate that depends on it, and the
# syn-based crate comes also with syn's default features off.
declare -A clean_label=([zorv-derive]="zorv-derive" [syn]="syn-based crate with its stack"
  [syn-alone]="syn-based crate alone" [syn-minimal]="syn-based crate with its stack, syn's default features off"
  [syn-minimal-alone]="syn-based crate alone, syn's default features off" [empty]="empty proc-macro crate")
declare -A fixture_of=([syn]=$fixture)
prepare_clean_build() {
  local crate=$1 stack=${1%-alone}
  build_args=()
  if ((as_dependency)); then
    build_dir=$work/dependents/$stack
  else
    case $crate in
      zorv-derive) build_dir=$snapshot; build_args=(-p zorv-derive) ;;
      syn | syn-alone) build_dir=$fixture ;;
      empty) build_dir=$work/empty ;;
    esac
  fi
  build_target=$work/clean-target/$crate
  if [[ $crate == *-alone ]]; then
    touch "${fixture_of[$stack]}/src/lib.rs"
  else
    rm -rf "$build_target"
  fi
}

clean_build() {
  local crate=$1 jobs=$2
  prepare_clean_build "$crate"
  pinning "$jobs"
  (cd "$build_dir" && CARGO_TARGET_DIR=$build_target seconds "${pinned[@]}" "$cargo" build --offline -j "$jobs" \
    "${build_args[@]}")
}

# The instructions of the clean build with -j 2: callgrind runs cargo and
# follows it into every process it starts (rustc, the build scripts, the C++
# compiler, the assembler, the linker), one count a process. Writes each
# part's count, largest first, to the folder's parts.tsv and prints the
# total.
count_build_instructions() {
  local crate=$1 out=$work/callgrind/$1
  rm -rf "$out"
  mkdir -p "$out"
  prepare_clean_build "$crate"
  (cd "$build_dir" && CARGO_TARGET_DIR=$build_target seconds valgrind --tool=callgrind --trace-children=yes \
    --callgrind-out-file="$out/callgrind.%p" --log-file="$out/valgrind.%p" \
    "$cargo" build --offline -j 2 "${build_args[@]}" >/dev/null)
  local file
  for file in "$out"/callgrind.*; do
    awk '
      function package(dir) { sub(".*/", "", dir); sub("-[0-9a-f]+$", "", dir); return dir }
      /^cmd:/ {
        program = $2
        sub(".*/", "", program)
        label = program
        if (program == "rustc") {
          name = ""
          for (i = 3; i < NF; i++) {
            if ($i == "--crate-name") name = $(i + 1)
            if ($i == "--out-dir") out_dir = $(i + 1)
          }
          if (name == "" || name == "___") label = "rustc, as cargo asks about the target"
          else if (name == "build_script_build") label = "rustc, build script of " package(out_dir)
          else label = "rustc " name
        } else if (program == "build-script-build") {
          dir = $2
          sub("/[^/]*$", "", dir)
          label = "build script of " package(dir)
        } else if (program ~ /^(cc|collect2|ld(\.(bfd|gold|lld))?|rust-lld)$/) {
          label = "linking (cc and the linker)"
        } else if (program ~ /^cc1/) {
          for (i = 3; i <= NF; i++) {
            if ($i ~ /\.(cc|cpp|cxx|c)$/) { unit = $i; sub(".*/", "", unit); label = program " " unit; break }
          }
        }
      }
      /^summary:/ { total = $2 }
      END { printf "%.0f\t%s\n", total, label }' "$file"
  done | awk -F'\t' '{ sum[$2] += $1 } END { for (part in sum) printf "%.0f\t%s\n", sum[part], part }' |
    sort -rn >"$out/parts.tsv"
  awk -F'\t' '{ total += $1 } END { printf "%.0f", total }' "$out/parts.tsv"
}

giga() { awk -v n="$1" 'BEGIN { printf "%.3f G", n / 1e9 }'; }

# The parts of a count of $2 instructions that take at least 1% of it, and
# the rest.
shares() {
  awk -F'\t' -v total="$2" '
    $1 >= total / 100 { printf "%s%s %.3f G (%.1f%%)", sep, $2, $1 / 1e9, 100 * $1 / total; sep = ", "; next }
    { rest += $1 }
    END { if (rest) printf "%sthe rest %.3f G", sep, rest / 1e9 }' "$1"
}

# A crate whose one dependency is the derive crate in folder $2, as
# package $3: what a user's build compiles. It derives `ZorvOps`, the one
# derive whose code needs no other crate.
dependent_crate() {
  local dir=$1 derive_crate=$2 package=$3
  mkdir -p "$dir/src"
  {
    printf '[package]\nname = "bench_dependent"\nversion = "0.1.0"\nedition = "2021"\npublish = false\n\n'
    printf '[lib]\npath = "src/lib.rs"\n\n[dependencies]\n'
    printf 'zorv-derive = { package = "%s", path = "%s" }\n\n[workspace]\n' "$package" "$derive_crate"
    [[ $package == zorv-syn-fixture ]] && vendor_patch
  } >"$dir/Cargo.toml"
  printf '//! Generated by bench/compile_time.sh: a crate that depends on a derive crate.\n\n' >"$dir/src/lib.rs"
  printf '#[derive(Debug, Clone, Copy, PartialEq, zorv_derive::ZorvOps)]\npub struct Meters(pub f64);\n' \
    >>"$dir/src/lib.rs"
}

if ((clean_builds)); then
  crates=(zorv-derive)
  if ((as_dependency)); then
    dependent_crate "$work/dependents/zorv-derive" "$snapshot" zorv-derive
    empty_derives_crate
    dependent_crate "$work/dependents/empty" "$empty_derives" zorv-derive
    if [[ -n $fixture ]]; then
      # The same crate on syn with only the features that it uses.
      fixture_of[syn-minimal]=$work/syn-fixture-minimal
      cp -r "$fixture" "${fixture_of[syn-minimal]}"
      minimal_syn='syn = { version = "2", default-features = false, features = ["derive", "parsing", "printing", "proc-macro"] }'
      sed -i "s/^syn = \"2\"\$/$minimal_syn/" "${fixture_of[syn-minimal]}/Cargo.toml"
      if ! grep -qF "$minimal_syn" "${fixture_of[syn-minimal]}/Cargo.toml"; then
        echo "error: bench/syn-fixture/Cargo.toml has no line \`syn = \"2\"\` to turn syn's default features off in" >&2
        exit 1
      fi
      dependent_crate "$work/dependents/syn" "$fixture" zorv-syn-fixture
      dependent_crate "$work/dependents/syn-minimal" "${fixture_of[syn-minimal]}" zorv-syn-fixture
      crates+=(syn syn-minimal syn-alone syn-minimal-alone)
    fi
  else
    proc_macro_crate "$work/empty" bench_empty_proc_macro
    [[ -n $fixture ]] && crates+=(syn syn-alone)
  fi
  crates+=(empty)
  # The trees that already have syn.
  for crate in "${crates[@]}"; do
    if [[ $crate == *-alone ]]; then
      prepare_clean_build "$crate"
      (cd "$build_dir" && CARGO_TARGET_DIR=$build_target seconds "$cargo" build --offline "${build_args[@]}" >/dev/null)
    fi
  done

  of_dependents="" built_as="debug build"
  ((as_dependency)) && of_dependents=" of a crate that depends on each" built_as="built as a dependency"

  declare -A clean_walls=() clean_cpus=()
  for ((run = 1; run <= runs; run++)); do
    for jobs in $jobs_list; do
      for crate in "${crates[@]}"; do
        measured=$(clean_build "$crate" "$jobs")
        clean_walls[$crate-$jobs]+="${measured% *} "
        clean_cpus[$crate-$jobs]+="${measured#* } "
      done
    done
  done
  for jobs in $jobs_list; do
    pinning "$jobs"
    where="on every processor"
    ((${#pinned[@]})) && where="on processors ${pinned[2]}"
    for kind in walls cpus; do
      declare -n of=clean_$kind
      line="clean build$of_dependents -j $jobs $where:"
      [[ $kind == cpus ]] && line="  processor time:"
      ratios="    round by round:"
      for crate in "${crates[@]}"; do
        line+=" ${clean_label[$crate]} $(median "${of[$crate-$jobs]}") s,"
        echo "    ${clean_label[$crate]} -j $jobs $kind: ${of[$crate-$jobs]}" >>"$report"
        [[ $crate == syn* ]] &&
          ratios+=" zorv-derive/${clean_label[$crate]} $(paired_ratio "${of[zorv-derive-$jobs]}" "${of[$crate-$jobs]}"),"
      done
      say "${line%,}"
      [[ -n $fixture ]] && say "${ratios%,}"
      unset -n of
    done
  done
  library=$(ls "$work/clean-target/zorv-derive/debug/deps/"libzorv_derive-*.so)
  say "zorv-derive proc-macro library ($built_as): $(stat -c %s "$library") bytes"

  if ((instructions)); then
    if ! command -v valgrind >/dev/null; then
      say "clean build instructions: valgrind is not installed; skipped"
    else
      declare -A build_counts=()
      line="clean build$of_dependents -j 2, instructions:"
      ratios="    zorv-derive against each:"
      for crate in "${crates[@]}"; do
        build_counts[$crate]=$(count_build_instructions "$crate")
        line+=" ${clean_label[$crate]} $(giga "${build_counts[$crate]}"),"
      done
      for crate in "${crates[@]}"; do
        [[ $crate == syn* ]] &&
          ratios+=" zorv-derive/${clean_label[$crate]} $(ratio "${build_counts[zorv-derive]}" "${build_counts[$crate]}"),"
      done
      say "${line%,}"
      [[ -n $fixture ]] && say "${ratios%,}"
      for crate in "${crates[@]}"; do
        say "  ${clean_label[$crate]}: $(shares "$work/callgrind/$crate/parts.tsv" "${build_counts[$crate]}")"
        sed 's/^/    /' "$work/callgrind/$crate/parts.tsv" >>"$report"
      done
    fi
  fi
fi

echo "report: $report; build output: $log" >&2
