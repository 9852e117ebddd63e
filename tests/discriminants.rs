//! Discriminants that test where an expression ends: casts to written and
//! fragment types followed by comparisons and shifts, `<=` and `<<=`,
//! qualified paths, turbofish, closures with generic parameter types,
//! blocks, and macro fragments of every kind, nested. An enum that the
//! compiler accepts without the derives must keep every variant with them,
//! so that `FromPrimitive` and `ToPrimitive` round-trip each one through
//! `from_i64` and `to_i64`. An enum that the compiler's parser accepts and
//! a later pass refuses must get the compiler's errors and none of the
//! derives' own.
//!
//! The enums come from a table of fixtures and from a generator of
//! discriminant expressions, driven by a small PRNG of its own with a fixed
//! seed. A batch of enums goes through one pipeline (`judge`): checked
//! without the derives as often as it takes to set the refused ones apart,
//! then the accepted ones built with the derives and run, and the refused
//! ones checked with them. Each step builds one generated crate of the
//! whole batch, so a few cargo runs cover a few hundred enums.
//!
//! The generator runs `ZORV_DISCRIMINANT_BATCHES` batches (default
//! `DEFAULT_BATCHES`) from the seed `ZORV_DISCRIMINANT_SEED` (default
//! `DEFAULT_SEED`). A failure names the seed and the batch; to run longer or
//! from another seed:
//!
//! ```sh
//! ZORV_DISCRIMINANT_BATCHES=100 ZORV_DISCRIMINANT_SEED=7 \
//!     cargo test --offline --test discriminants
//! ```

use std::fmt::Write as _;

#[path = "support/generated_crate.rs"]
mod generated_crate;
#[path = "support/json.rs"]
mod json;
#[path = "support/split_mix.rs"]
mod split_mix;

use json::Json;
use split_mix::Rng;

const DEFAULT_SEED: u64 = 0x5EED_0019;
const DEFAULT_BATCHES: u64 = 16;
const ENUMS_PER_BATCH: usize = 150;
/// The most failures a report spells out; it counts the rest.
const SHOWN_FAILURES: usize = 8;

/// What every generated crate's enums mention.
const PRELUDE: &str = r#"#![allow(warnings)]
pub struct Pair<A, B>(pub A, pub B);
impl<A, B> Pair<A, B> {
    pub const K: isize = 3;
}
pub trait Tr {
    const K: isize;
}
impl Tr for u8 {
    const K: isize = 4;
}
impl<A, B> Tr for Pair<A, B> {
    const K: isize = 5;
}
pub trait Same {
    type Itself;
}
impl<T> Same for T {
    type Itself = T;
}
pub trait Pick {
    type First;
}
impl<A, B> Pick for (A, B) {
    type First = A;
}
pub type Id<T> = T;
pub type First<A, B> = <(A, B) as Pick>::First;
pub const fn pick<A, B>(x: isize) -> isize {
    x
}
pub const LIMIT: usize = 3;
pub const THREE: isize = 3;
"#;

/// The check of the derived crate's `main`: every variant comes back from
/// its discriminant, and goes to it.
const ROUND_TRIP: &str = r#"
fn round_trips<E>(all: &[(E, i64)]) -> bool
where
    E: Copy + PartialEq + ::zorv_traits::FromPrimitive + ::zorv_traits::ToPrimitive,
{
    all.iter()
        .all(|&(variant, discriminant)| E::from_i64(discriminant) == Some(variant) && variant.to_i64() == Some(discriminant))
}
"#;

/// One enum, named `E`, in a module of its own: the module's items, with
/// `ZORV_DERIVES` inside the enum's `#[derive(...)]`, and its variants.
struct Case {
    items: String,
    variants: Vec<String>,
}

impl Case {
    fn new(items: &str, variants: &[&str]) -> Case {
        Case {
            items: items.to_owned(),
            variants: variants.iter().map(|&name| name.to_owned()).collect(),
        }
    }

    /// The items with the derives that every case takes, and with this
    /// crate's when `derived`.
    fn items(&self, derived: bool) -> String {
        let derives = if derived {
            "Clone, Copy, PartialEq, ::zorv_derive::FromPrimitive, ::zorv_derive::ToPrimitive"
        } else {
            "Clone, Copy, PartialEq"
        };
        self.items.replace("ZORV_DERIVES", derives)
    }
}

/// An error of the compiler: its code, if it has one, and its rendering.
struct CompilerError {
    code: Option<String>,
    rendered: String,
}

/// How a case fails with the derives.
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Debug)]
enum Failure {
    /// Accepted without them, it does not compile with them: a variant lost
    /// shows as `to_i64` not covering it.
    DoesNotCompile,
    /// Accepted without them, it compiles with them and loses a variant.
    LosesVariants,
    /// Refused by a pass after the parser, it gets an error of the derives'
    /// own besides.
    AddsErrors,
}

/// What `judge` made of a batch of cases.
#[derive(Default)]
struct Judgement {
    /// The cases that the compiler accepts without the derives.
    accepted: Vec<usize>,
    /// Those it refuses, with the errors it gives for each.
    refused: Vec<(usize, Vec<CompilerError>)>,
    /// For each case that failed with the derives, how, and the case with
    /// what went wrong.
    failures: Vec<(Failure, String)>,
    /// The errors of each refused case with the derives, in the order of
    /// `refused`.
    derived_errors: Vec<Vec<CompilerError>>,
}

/// The crates that `judge` builds of a batch.
#[derive(Clone, Copy)]
enum Build {
    /// The cases not yet refused, checked without the derives.
    Plain,
    /// The accepted cases with the derives, built with a `main` that
    /// round-trips their variants.
    Derived,
    /// The refused cases, checked with the derives.
    Refused,
}

impl Build {
    fn name(self) -> &'static str {
        match self {
            Build::Plain => "plain",
            Build::Derived => "derived",
            Build::Refused => "refused",
        }
    }

    fn with_derives(self) -> bool {
        !matches!(self, Build::Plain)
    }

    fn with_main(self) -> bool {
        matches!(self, Build::Derived)
    }
}

/// The source of the crate `build` of `cases` (by their index in `all`),
/// and where each case's module begins in it: the line of each and, last,
/// the line after the last one.
fn crate_source(all: &[Case], cases: &[usize], build: Build) -> (String, Vec<u64>) {
    let mut source = PRELUDE.to_owned();
    let mut line = source.lines().count() as u64 + 1;
    let mut starts = Vec::new();
    for &index in cases {
        let case = &all[index];
        let all_variants: Vec<String> = case
            .variants
            .iter()
            .map(|variant| format!("(E::{variant}, E::{variant} as i64)"))
            .collect();
        let module = format!(
            "mod case_{index} {{\nuse super::*;\n{}\npub const ALL: &[(E, i64)] = &[{}];\n}}\n",
            case.items(build.with_derives()),
            all_variants.join(", ")
        );
        starts.push(line);
        line += module.lines().count() as u64;
        source.push_str(&module);
    }
    starts.push(line);
    if build.with_main() {
        source.push_str(ROUND_TRIP);
        source.push_str("fn main() {\n");
        for &index in cases {
            let _ = writeln!(
                source,
                "    if !round_trips(case_{index}::ALL) {{ println!(\"lost {index}\"); }}"
            );
        }
        source.push_str("}\n");
    }
    (source, starts)
}

/// The name of the crate `build` of the batch `batch`.
fn crate_name(batch: &str, build: Build) -> String {
    format!("{batch}-{}", build.name())
}

/// Writes the crate `build` of `cases`, checks or builds it, and returns
/// the errors of each case, in the order of `cases`, and those it could not
/// put down to a case last. `batch` prefixes the crate's name.
fn compile(batch: &str, build: Build, all: &[Case], cases: &[usize]) -> Vec<Vec<CompilerError>> {
    let (source, starts) = crate_source(all, cases, build);
    let file = if build.with_main() {
        "src/main.rs"
    } else {
        "src/lib.rs"
    };
    let dir = generated_crate::write(&crate_name(batch, build), &[(file, &source)]);
    let command = if build.with_main() { "build" } else { "check" };
    let output = generated_crate::cargo(&dir, &[command, "--quiet", "--message-format=json"]);
    let mut errors: Vec<Vec<CompilerError>> = (0..=cases.len()).map(|_| Vec::new()).collect();
    for error in json::cargo_errors(&output.stdout) {
        let slot = match error.primary_line() {
            Some(line) if line >= starts[0] && line < starts[cases.len()] => {
                starts.partition_point(|&start| start <= line) - 1
            }
            _ => cases.len(),
        };
        let diagnostic = &error.diagnostic;
        errors[slot].push(CompilerError {
            code: diagnostic
                .get("code")
                .and_then(|code| code.get("code"))
                .and_then(Json::as_str)
                .map(str::to_owned),
            rendered: diagnostic
                .get("rendered")
                .and_then(Json::as_str)
                .unwrap_or_default()
                .to_owned(),
        });
    }
    let reported = errors.iter().any(|case| !case.is_empty());
    assert!(
        output.status.success() || reported,
        "cargo {command} of {} failed without a compiler error:\n{}",
        dir.display(),
        String::from_utf8_lossy(&output.stderr)
    );
    errors
}

fn renderings(errors: &[CompilerError]) -> String {
    errors.iter().map(|error| error.rendered.as_str()).collect()
}

fn failure(all: &[Case], index: usize, kind: Failure, what: &str) -> (Failure, String) {
    (kind, format!("{what}:\n{}\n", all[index].items(true)))
}

/// Sets the cases the compiler refuses apart from those it accepts, then
/// holds the derives to both: the accepted ones must compile with them and
/// round-trip every variant; the ones that only a pass after the parser
/// refuses must get no error without a code (the derives' parse errors are
/// such, and so are the compiler's own) that they did not get without the
/// derives. `name` prefixes the generated crates' names.
fn judge(name: &str, all: &[Case]) -> Judgement {
    let mut judgement = Judgement::default();
    let mut remaining: Vec<usize> = (0..all.len()).collect();
    // An error can keep the compiler from the passes that would refuse
    // other cases, so it checks again without the cases it refused.
    loop {
        let errors = compile(name, Build::Plain, all, &remaining);
        let unplaced = &errors[remaining.len()];
        assert!(
            unplaced.is_empty(),
            "errors outside the cases:\n{}",
            renderings(unplaced)
        );
        if errors.iter().all(Vec::is_empty) {
            break;
        }
        let mut still = Vec::new();
        for (index, case_errors) in remaining.iter().copied().zip(errors) {
            if case_errors.is_empty() {
                still.push(index);
            } else {
                judgement.refused.push((index, case_errors));
            }
        }
        remaining = still;
    }
    judgement.accepted = remaining;
    round_trip_accepted(name, all, &mut judgement);
    check_refused(name, all, &mut judgement);
    judgement
}

/// Builds the accepted cases with the derives and runs the round trip.
fn round_trip_accepted(name: &str, all: &[Case], judgement: &mut Judgement) {
    let accepted = &judgement.accepted;
    if accepted.is_empty() {
        return;
    }
    let errors = compile(name, Build::Derived, all, accepted);
    let (cases, unplaced) = errors.split_at(accepted.len());
    let compiled = cases.iter().all(Vec::is_empty);
    for (&index, case_errors) in accepted.iter().zip(cases) {
        if !case_errors.is_empty() {
            let what = format!(
                "does not compile with the derives\n{}",
                renderings(case_errors)
            );
            judgement
                .failures
                .push(failure(all, index, Failure::DoesNotCompile, &what));
        }
    }
    // A case without its impls fails in `main` too, which says no more.
    if !compiled {
        return;
    }
    assert!(
        unplaced[0].is_empty(),
        "errors outside the cases:\n{}",
        renderings(&unplaced[0])
    );
    let output = generated_crate::cargo(
        &std::path::Path::new(env!("CARGO_TARGET_TMPDIR")).join(crate_name(name, Build::Derived)),
        &["run", "--quiet"],
    );
    assert!(
        output.status.success(),
        "the round trip of {name} failed:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
    for line in String::from_utf8_lossy(&output.stdout).lines() {
        let index: usize = line
            .strip_prefix("lost ")
            .and_then(|index| index.parse().ok())
            .unwrap_or_else(|| panic!("the round trip printed {line:?}"));
        let what = "does not round-trip every variant through from_i64 and to_i64";
        judgement
            .failures
            .push(failure(all, index, Failure::LosesVariants, what));
    }
}

/// Checks the refused cases with the derives, for errors of their own.
fn check_refused(name: &str, all: &[Case], judgement: &mut Judgement) {
    let refused: Vec<usize> = judgement.refused.iter().map(|(index, _)| *index).collect();
    if refused.is_empty() {
        return;
    }
    let errors = compile(name, Build::Refused, all, &refused);
    for ((index, plain), derived) in judgement.refused.iter().zip(errors) {
        let parser_accepted = plain.iter().all(|error| error.code.is_some());
        let added: Vec<&CompilerError> = derived
            .iter()
            .filter(|error| error.code.is_none())
            .filter(|error| !plain.iter().any(|own| own.rendered == error.rendered))
            .collect();
        if parser_accepted && !added.is_empty() {
            let errors: String = added.iter().map(|error| error.rendered.as_str()).collect();
            let what = format!("the derives add errors to the compiler's\n{errors}");
            judgement
                .failures
                .push(failure(all, *index, Failure::AddsErrors, &what));
        }
        judgement.derived_errors.push(derived);
    }
}

/// The failures, the worst first: how many of each kind, and the first few.
fn report(failures: &[(Failure, String)]) -> String {
    let mut failures: Vec<&(Failure, String)> = failures.iter().collect();
    failures.sort_by_key(|(kind, _)| *kind);
    let mut report = String::new();
    for kind in [
        Failure::DoesNotCompile,
        Failure::LosesVariants,
        Failure::AddsErrors,
    ] {
        let count = failures.iter().filter(|(each, _)| *each == kind).count();
        if count > 0 {
            let _ = writeln!(report, "{count} {kind:?}");
        }
    }
    for (_, text) in failures.iter().take(SHOWN_FAILURES) {
        report.push_str(text);
    }
    if failures.len() > SHOWN_FAILURES {
        let _ = writeln!(report, "and {} more", failures.len() - SHOWN_FAILURES);
    }
    report
}

/// Discriminants that the compiler accepts and whose tokens, read without
/// the compiler's rules for `<`, split the enum elsewhere than at its
/// commas. The macros take their fragments as the compiler hands them to
/// the derives, in invisible groups.
fn accepted_fixtures() -> Vec<Case> {
    vec![
        // A type fragment is a whole type, so `<` after it compares.
        Case::new(
            "macro_rules! by_type { ($t:ty) => {
                #[derive(ZORV_DERIVES)]
                pub enum E { A = if 1 as $t < 2 { 10 } else { 0 }, B, C = if 3 > 2 { 20 } else { 0 } }
            }; }
            by_type!(u8);",
            &["A", "B", "C"],
        ),
        // So is an expression fragment, whatever its last token.
        Case::new(
            "macro_rules! by_expr { ($e:expr) => {
                #[derive(ZORV_DERIVES)]
                pub enum E { A = if $e < 2 { 10 } else { 0 }, B, C = if 3 > 2 { 20 } else { 0 } }
            }; }
            by_expr!(1 as u8);",
            &["A", "B", "C"],
        ),
        // `<=` and `>=` after a written type are operators.
        Case::new(
            "#[derive(ZORV_DERIVES)]
            pub enum E { Small = if LIMIT as isize <= 4 { 1 } else { 2 }, Large, Huge = if LIMIT as i64 >= 9 { 7 } else { 8 } }",
            &["Small", "Large", "Huge"],
        ),
        // `<<` after a type fragment or an expression fragment shifts.
        Case::new(
            "macro_rules! shifted { ($t:ty, $e:expr) => {
                #[derive(ZORV_DERIVES)]
                pub enum E { A = 1 as $t << 2, B, C = $e << 3, D, F = 64 >> 1 }
            }; }
            shifted!(isize, 1 as isize);",
            &["A", "B", "C", "D", "F"],
        ),
        // And so does `<` after a path fragment used as the cast type.
        Case::new(
            "macro_rules! by_path { ($p:path) => {
                #[derive(ZORV_DERIVES)]
                pub enum E { A = if 1 as $p < 2 { 30 } else { 0 }, B, C = if 3 > 2 { 40 } else { 0 } }
            }; }
            by_path!(u8);",
            &["A", "B", "C"],
        ),
        // Fragments in fragments: each is whole.
        Case::new(
            "macro_rules! inner { ($e:expr) => {
                #[derive(ZORV_DERIVES)]
                pub enum E { A = if $e < 2 { 50 } else { 0 }, B, C = if 3 > 2 { 60 } else { 0 } }
            }; }
            macro_rules! outer { ($t:ty) => { inner!(1 as $t); }; }
            outer!(u8);",
            &["A", "B", "C"],
        ),
        // A qualified path after `&mut`, with a comma in its arguments.
        Case::new(
            "#[derive(ZORV_DERIVES)]
            pub enum E { A = *&mut <Pair<u8, u16>>::K, B, C = *&<Pair<u8, u16> as Tr>::K + 10 }",
            &["A", "B", "C"],
        ),
        // Turbofish and qualified paths whose arguments hold commas, next to
        // comparisons.
        Case::new(
            "#[derive(ZORV_DERIVES)]
            pub enum E {
                A = if pick::<u8, u16>(1) < <Pair<u8, u16> as Tr>::K { 70 } else { 0 },
                B,
                C = Pair::<u8, u16>::K << 5,
                D = if 3 > 2 { 200 } else { 0 },
            }",
            &["A", "B", "C", "D"],
        ),
        // Casts to generic types written out, then operators.
        Case::new(
            "#[derive(ZORV_DERIVES)]
            pub enum E { A = 5 as Id<isize> << 1, B = 40 as First<isize, u8> >> 1, C, D = if 1 as Id<u8> < 2 { 80 } else { 0 } }",
            &["A", "B", "C", "D"],
        ),
    ]
}

/// Discriminants that the compiler's parser accepts and its type checker
/// refuses; the derives must add nothing to its errors.
fn refused_fixtures() -> Vec<Case> {
    [
        "A = 1 as _ < 2, B = if 3 > 2 { 1 } else { 0 }",
        "A = THREE as fn() -> _ << 2, B = 4 >> 1",
        "A = 1 as ! < 2, B = 4 >> 1",
        "A = LIMIT as isize <<= 2, B = 4 >> 1",
        "A = |x: Pair<u8, u16>, y: u8| 0, B = 4 >> 1",
        "A = |a: &dyn Fn(u8) -> Pair<u8, u16>, b| 0, B = 4 >> 1",
        "A = move || -> Pair<u8, u16> { Pair(1, 2) }, B = 4 >> 1",
        "A = async |x: Pair<u8, u16>| 0, B = 4 >> 1",
        "A = &raw const <Pair<u8, u16>>::K, B = 4 >> 1",
        "A = &raw mut <Pair<u8, u16>>::K, B = 4 >> 1",
    ]
    .iter()
    .map(|variants| {
        Case::new(
            &format!("#[derive(ZORV_DERIVES)]\npub enum E {{ {variants} }}"),
            &["A", "B"],
        )
    })
    .collect()
}

#[test]
fn fixtures_keep_every_variant() {
    let cases = accepted_fixtures();
    let judgement = judge("discriminant-fixtures", &cases);
    let mut problems = String::new();
    for (index, errors) in &judgement.refused {
        let _ = writeln!(
            problems,
            "the compiler refuses the fixture, so it shows nothing:\n{}\n{}",
            cases[*index].items(false),
            renderings(errors)
        );
    }
    assert!(
        problems.is_empty() && judgement.failures.is_empty(),
        "{problems}{}",
        report(&judgement.failures)
    );
}

#[test]
fn the_type_checkers_refusals_get_only_its_errors() {
    let cases = refused_fixtures();
    let judgement = judge("discriminant-refusals", &cases);
    let mut problems = String::new();
    for &index in &judgement.accepted {
        let _ = writeln!(
            problems,
            "the compiler accepts the fixture:\n{}",
            cases[index].items(false)
        );
    }
    // Beyond adding none of their own, the derives leave the compiler's
    // errors as they are.
    for ((index, plain), derived) in judgement.refused.iter().zip(&judgement.derived_errors) {
        let mut plain: Vec<&str> = plain.iter().map(|error| error.rendered.as_str()).collect();
        let mut derived: Vec<&str> = derived
            .iter()
            .map(|error| error.rendered.as_str())
            .collect();
        plain.sort_unstable();
        derived.sort_unstable();
        if plain != derived {
            let _ = writeln!(
                problems,
                "the errors differ with the derives:\n{}\nwithout:\n{}\nwith:\n{}",
                cases[*index].items(true),
                plain.concat(),
                derived.concat()
            );
        }
    }
    assert!(
        problems.is_empty() && judgement.failures.is_empty(),
        "{problems}{}",
        report(&judgement.failures)
    );
}

#[test]
fn generated_enums_keep_every_variant() {
    let seed = env_number("ZORV_DISCRIMINANT_SEED", DEFAULT_SEED);
    let batches = env_number("ZORV_DISCRIMINANT_BATCHES", DEFAULT_BATCHES);
    let (mut enums, mut accepted, mut variants) = (0, 0, 0);
    for batch in 0..batches {
        let mut rng = Rng::new(seed ^ batch.wrapping_mul(0xA24B_AED4_963E_E407));
        let cases: Vec<Case> = (0..ENUMS_PER_BATCH)
            .map(|_| generate_case(&mut rng))
            .collect();
        let judgement = judge("discriminant-generated", &cases);
        assert!(
            judgement.failures.is_empty(),
            "seed {seed}, batch {batch} (ZORV_DISCRIMINANT_SEED={seed} ZORV_DISCRIMINANT_BATCHES={}):\n{}",
            batch + 1,
            report(&judgement.failures)
        );
        enums += cases.len();
        accepted += judgement.accepted.len();
        variants += judgement
            .accepted
            .iter()
            .map(|&index| cases[index].variants.len())
            .sum::<usize>();
    }
    eprintln!(
        "seed {seed}: {enums} enums in {batches} batches, {accepted} accepted by the compiler, \
         {variants} variants round-tripped"
    );
    assert!(
        accepted * 2 > enums,
        "the generator writes too few enums that compile"
    );
}

fn env_number(name: &str, default: u64) -> u64 {
    match std::env::var(name) {
        Ok(text) => text
            .parse()
            .unwrap_or_else(|_| panic!("{name} is not a number: {text:?}")),
        Err(_) => default,
    }
}

/// How loosely an expression's outermost operator binds, loosest first, in
/// the order of Rust's precedence.
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
enum Rank {
    Closure,
    Or,
    And,
    Compare,
    BitOr,
    Shift,
    Sum,
    Cast,
    Unary,
    Atom,
}

/// A generated expression, whose value the generator knows.
struct Expr {
    text: String,
    rank: Rank,
    /// It ends in a cast to a path written out in tokens, after which the
    /// compiler reads `<` and `<<` as generic arguments.
    ends_in_written_path: bool,
    /// It begins with `if`, `match` or a block, where a statement would end
    /// after the block.
    begins_with_block: bool,
}

impl Expr {
    fn new(text: String, rank: Rank) -> Expr {
        Expr {
            text,
            rank,
            ends_in_written_path: false,
            begins_with_block: false,
        }
    }

    fn block_like(text: String) -> Expr {
        Expr {
            begins_with_block: true,
            ..Expr::new(text, Rank::Atom)
        }
    }

    fn parenthesized(self) -> Expr {
        Expr::new(format!("({})", self.text), Rank::Atom)
    }

    /// The expression as an operand that needs at least `rank`.
    fn at_least(self, rank: Rank) -> Expr {
        if self.rank < rank {
            self.parenthesized()
        } else {
            self
        }
    }

    /// The expression as a block's or a match arm's, which a leading block
    /// would end.
    fn in_statement(self) -> String {
        if self.begins_with_block {
            self.parenthesized().text
        } else {
            self.text
        }
    }
}

/// Whether a comparison holds for two values.
type Verdict = fn(u64, u64) -> bool;

/// The comparison operators, with their verdict.
const COMPARISONS: [(&str, Verdict); 6] = [
    ("<", |a, b| a < b),
    ("<=", |a, b| a <= b),
    (">", |a, b| a > b),
    (">=", |a, b| a >= b),
    ("==", |a, b| a == b),
    ("!=", |a, b| a != b),
];

/// A macro fragment: its kind and the tokens the macro is invoked with.
struct Fragment {
    kind: &'static str,
    argument: String,
}

/// How many macros deep fragments nest: a fragment's tokens can hold a
/// fragment of the macro that invokes its own, up to this many macros.
const MACRO_LEVELS: usize = 3;

/// Where an expression is written: how many forms deeper it may go, in
/// which macro's body (0 is the one that writes the enum), and whether its
/// tokens stand outside every group of the discriminant.
#[derive(Clone, Copy)]
struct Spot {
    depth: u32,
    level: usize,
    top: bool,
}

impl Spot {
    /// Where a part of an expression written here goes.
    fn part(self) -> Spot {
        Spot {
            depth: self.depth.saturating_sub(1),
            ..self
        }
    }

    /// Inside a group.
    fn inside(self) -> Spot {
        Spot {
            top: false,
            ..self.part()
        }
    }

    /// In the tokens of a fragment of this level's macro, which the macro
    /// one level up writes.
    fn in_fragment(self) -> Spot {
        Spot {
            level: self.level + 1,
            ..self.part()
        }
    }
}

/// Writes one enum's discriminants, and the macros whose fragments they use.
///
/// Each expression is built for a value, so the generator gives every
/// variant a discriminant above the one before and the compiler refuses
/// few enums for repeating one. What the derives must get right is which
/// `<` opens generic arguments outside every group of a discriminant, so
/// the expressions there mix casts, comparisons, shifts, qualified paths,
/// turbofish and fragments; inside a group they are short. A fragment's
/// tokens count as outside, for a parser that looks through the fragment
/// would see them there.
struct Generator<'r> {
    rng: &'r mut Rng,
    /// The fragments of each macro: the one at level 0 writes the enum, the
    /// one at level n + 1 invokes the one at level n.
    levels: Vec<Vec<Fragment>>,
}

fn generate_case(rng: &mut Rng) -> Case {
    let mut generator = Generator {
        rng,
        levels: (0..MACRO_LEVELS).map(|_| Vec::new()).collect(),
    };
    let count = 1 + generator.rng.below(8) as usize;
    let names: Vec<String> = (0..count)
        .map(|i| char::from(b'A' + i as u8).to_string())
        .collect();
    let mut value = 0;
    let mut variants = Vec::new();
    for (i, name) in names.iter().enumerate() {
        if i > 0 {
            value += 1;
        }
        if generator.rng.chance(25) {
            variants.push(name.clone());
            continue;
        }
        value += generator.rng.below(40);
        let discriminant = if generator.rng.chance(4) {
            generator.closure(0)
        } else {
            let spot = Spot {
                depth: 4,
                level: 0,
                top: true,
            };
            generator.int(value, spot)
        };
        variants.push(format!("{name} = {}", discriminant.text));
    }
    let enum_text = format!(
        "#[derive(ZORV_DERIVES)]\npub enum E {{ {} }}",
        variants.join(", ")
    );
    let names: Vec<&str> = names.iter().map(String::as_str).collect();
    Case::new(&generator.wrap_in_macros(enum_text), &names)
}

impl Generator<'_> {
    /// Items that write `body`, which is at level 0, through the macros of
    /// the fragments used.
    fn wrap_in_macros(&self, mut body: String) -> String {
        let mut items = String::new();
        for (level, fragments) in self.levels.iter().enumerate() {
            if fragments.is_empty() {
                break;
            }
            let parameters: Vec<String> = fragments
                .iter()
                .enumerate()
                .map(|(i, fragment)| format!("$f{level}_{i}:{}", fragment.kind))
                .collect();
            let arguments: Vec<&str> = fragments
                .iter()
                .map(|fragment| fragment.argument.as_str())
                .collect();
            let _ = writeln!(
                items,
                "macro_rules! m{level} {{ ({}) => {{\n{body}\n}}; }}",
                parameters.join("; ")
            );
            body = format!("m{level}!({});", arguments.join("; "));
        }
        items + &body
    }

    fn can_use_fragment(&mut self, level: usize) -> bool {
        level < MACRO_LEVELS && self.rng.chance(30)
    }

    /// A fragment of the macro at `level`, invoked with `argument`, which
    /// was written at `level + 1`.
    fn fragment(&mut self, level: usize, kind: &'static str, argument: String) -> Expr {
        let fragments = &mut self.levels[level];
        fragments.push(Fragment { kind, argument });
        Expr::new(format!("$f{level}_{}", fragments.len() - 1), Rank::Atom)
    }

    /// An `isize` expression of `value`.
    fn int(&mut self, value: u64, at: Spot) -> Expr {
        if at.depth == 0 || (!at.top && self.rng.chance(50)) {
            return Expr::new(value.to_string(), Rank::Atom);
        }
        match self.rng.below(20) {
            0..=3 => self.choice(value, at.part()),
            4..=7 => self.shift(value, at.part()),
            8..=10 => self.cast_to_isize(value, at.part()),
            11 | 12 => self.known_plus(value, at.part()),
            13 | 14 => self.int_fragment(value, at.part()),
            15 => {
                let right = self.rng.below(value + 10);
                if right <= value {
                    let left = self.int(value - right, at.part());
                    self.join(left, "+", right, Rank::Sum, at.part())
                } else {
                    let left = self.int(value + right, at.part());
                    self.join(left, "-", right, Rank::Sum, at.part())
                }
            }
            16 => {
                let mask = self.rng.next() & value;
                let left = self.int(value & !mask, at.part());
                self.join(left, "|", mask, Rank::BitOr, at.part())
            }
            17 => {
                let argument = self.int(value, at.inside()).text;
                let callee = self.rng.pick(&[
                    "pick::<u8, u16>",
                    "pick::<Pair<u8, u16>, u8>",
                    "pick::<isize, ()>",
                ]);
                Expr::new(format!("{callee}({argument})"), Rank::Atom)
            }
            18 => {
                let inner = self.int(value, at.inside()).in_statement();
                let opening = self.rng.pick(&["", "unsafe ", "const "]);
                Expr::block_like(format!("{opening}{{ {inner} }}"))
            }
            _ => self.int(value, at.inside()).parenthesized(),
        }
    }

    /// `left op right`, where the right side is an `isize` of its value.
    fn join(&mut self, left: Expr, op: &str, right: u64, rank: Rank, at: Spot) -> Expr {
        let mut left = left.at_least(rank);
        // After a cast to a written path, `<<` opens generic arguments: the
        // compiler refuses the enum unless the cast is parenthesized, which
        // it is left to do now and then.
        if op == "<<" && left.ends_in_written_path && self.rng.chance(90) {
            left = left.parenthesized();
        }
        let right = self.int(right, at);
        let right = if right.rank > rank {
            right
        } else {
            right.parenthesized()
        };
        Expr {
            ends_in_written_path: right.ends_in_written_path,
            ..Expr::new(format!("{} {op} {}", left.text, right.text), rank)
        }
    }

    /// `if` or `match` on a condition, taking the arm of `value`.
    fn choice(&mut self, value: u64, at: Spot) -> Expr {
        let taken = self.rng.chance(50);
        let condition = self.condition(taken, at);
        let other = self.rng.below(100);
        let (then, otherwise) = if taken {
            (value, other)
        } else {
            (other, value)
        };
        let then = self.int(then, at.inside()).in_statement();
        let otherwise = self.int(otherwise, at.inside()).in_statement();
        if self.rng.chance(70) {
            Expr::block_like(format!(
                "if {} {{ {then} }} else {{ {otherwise} }}",
                condition.text
            ))
        } else {
            let scrutinee = condition.at_least(Rank::Or);
            Expr::block_like(format!(
                "match {} {{ true => {then}, false => {otherwise} }}",
                scrutinee.text
            ))
        }
    }

    /// `value` shifted, mostly a cast shifted, whose type decides whether
    /// `<<` after it shifts.
    fn shift(&mut self, value: u64, at: Spot) -> Expr {
        let (op, amount, shifted) = if self.rng.chance(40) {
            let amount = u64::from(value.trailing_zeros().min(3));
            ("<<", amount, value >> amount)
        } else {
            let amount = self.rng.below(3);
            (">>", amount, value << amount)
        };
        let left = if self.rng.chance(70) {
            self.cast_to_isize(shifted, at)
        } else {
            self.int(shifted, at)
        };
        self.join(left, op, amount, Rank::Shift, at)
    }

    /// `value` as the sum of `known`, an expression of value `k`, and an
    /// `isize` for the rest.
    fn plus_known(&mut self, known: Expr, k: u64, value: u64, at: Spot) -> Expr {
        if value >= k {
            self.join(known, "+", value - k, Rank::Sum, at)
        } else {
            self.join(known, "-", k - value, Rank::Sum, at)
        }
    }

    /// One of the qualified paths, turbofish and references whose value the
    /// prelude gives, plus the rest of `value`.
    fn known_plus(&mut self, value: u64, at: Spot) -> Expr {
        let (k, text, rank) = *self.rng.pick(&[
            (4, "<u8 as Tr>::K", Rank::Atom),
            (5, "<Pair<u8, u16> as Tr>::K", Rank::Atom),
            (3, "<Pair<u8, u16>>::K", Rank::Atom),
            (3, "Pair::<u8, u16>::K", Rank::Atom),
            (3, "*&<Pair<u8, u16>>::K", Rank::Unary),
            (3, "*&mut <Pair<u8, u16>>::K", Rank::Unary),
            (5, "*&mut <Pair<Pair<u8, u16>, u16> as Tr>::K", Rank::Unary),
            (3, "LIMIT as isize", Rank::Cast),
            (3, "THREE", Rank::Atom),
        ]);
        self.plus_known(Expr::new(text.to_owned(), rank), k, value, at)
    }

    /// A type that is `base`, an integer type: written out as a path, with
    /// generic arguments, as a qualified path, or as a macro fragment. The
    /// flag tells whether the type ends in a path written out in tokens.
    fn int_type(&mut self, base: &str, level: usize) -> (String, bool) {
        if self.can_use_fragment(level) {
            let kind = *self.rng.pick(&["ty", "ty", "path", "ident", "tt"]);
            let argument = match kind {
                "ty" => self.int_type(base, level + 1).0,
                "path" => self
                    .rng
                    .pick(&[
                        base.to_owned(),
                        format!("Id<{base}>"),
                        format!("core::primitive::{base}"),
                    ])
                    .clone(),
                _ => base.to_owned(),
            };
            // An identifier and a token tree reach the macro's body as
            // plain tokens, so they are a path written out there.
            let plain = kind == "ident" || kind == "tt";
            return (self.fragment(level, kind, argument).text, plain);
        }
        let text = self
            .rng
            .pick(&[
                base.to_owned(),
                base.to_owned(),
                format!("Id<{base}>"),
                format!("First<{base}, u8>"),
                format!("core::primitive::{base}"),
                format!("<{base} as Same>::Itself"),
            ])
            .clone();
        let ends_in_path = !text.ends_with('>');
        (text, ends_in_path)
    }

    /// `value` cast to `isize`, through another integer type at times.
    fn cast_to_isize(&mut self, value: u64, at: Spot) -> Expr {
        let mut operand = self.int(value, at).at_least(Rank::Cast);
        if self.rng.chance(40) {
            let through = *self.rng.pick(&["u32", "i64", "usize", "u64"]);
            let (ty, _) = self.int_type(through, at.level);
            operand = Expr::new(format!("{} as {ty}", operand.text), Rank::Cast);
        }
        let (ty, ends_in_written_path) = self.int_type("isize", at.level);
        Expr {
            ends_in_written_path,
            ..Expr::new(format!("{} as {ty}", operand.text), Rank::Cast)
        }
    }

    /// A `bool` expression that is `truth`, for the condition of an `if` or
    /// the scrutinee of a `match`.
    fn condition(&mut self, truth: bool, at: Spot) -> Expr {
        if at.depth == 0 {
            return Expr::new(truth.to_string(), Rank::Atom);
        }
        match self.rng.below(10) {
            0..=3 => self.typed_comparison(truth, at.part()),
            4 | 5 => {
                let (left, right) = (self.rng.below(50), self.rng.below(50));
                let op = self.comparison(left, right, truth);
                let left = self.int(left, at.part());
                let right = self.int(right, at.part());
                self.compare(left, op, right)
            }
            6 => {
                let (op, rank, first, second) = match (self.rng.chance(50), truth) {
                    (true, true) => ("&&", Rank::And, true, true),
                    (true, false) => ("&&", Rank::And, self.rng.chance(50), false),
                    (false, true) => ("||", Rank::Or, false, true),
                    (false, false) => ("||", Rank::Or, false, false),
                };
                let first = self.condition(first, at.part());
                let first = if first.begins_with_block {
                    first.parenthesized()
                } else {
                    first.at_least(rank)
                };
                let second = self.condition(second, at.part());
                let second = if second.rank > rank {
                    second
                } else {
                    second.parenthesized()
                };
                Expr::new(format!("{} {op} {}", first.text, second.text), rank)
            }
            7 => {
                let inner = self.condition(!truth, at.inside()).parenthesized();
                Expr::new(format!("!{}", inner.text), Rank::Unary)
            }
            8 if at.level < MACRO_LEVELS => {
                let argument = self.condition(truth, at.in_fragment()).text;
                self.fragment(at.level, "expr", argument)
            }
            _ => self.condition(truth, at.inside()).parenthesized(),
        }
    }

    /// A comparison operator that gives `truth` for `left` and `right`; for
    /// any two numbers, three do.
    fn comparison(&mut self, left: u64, right: u64, truth: bool) -> &'static str {
        let fitting: Vec<&'static str> = COMPARISONS
            .iter()
            .filter(|(_, verdict)| verdict(left, right) == truth)
            .map(|(op, _)| *op)
            .collect();
        let chosen: &&'static str = self.rng.pick(&fitting);
        chosen
    }

    /// `left op right`, with what a comparison needs of its operands.
    fn compare(&mut self, left: Expr, op: &str, right: Expr) -> Expr {
        // A block first would end the condition of an `if`; after a cast to
        // a written path, `<` opens generic arguments and the compiler
        // refuses the enum, which it is left to do now and then.
        let mut left = if left.begins_with_block {
            left.parenthesized()
        } else {
            left.at_least(Rank::BitOr)
        };
        if op == "<" && left.ends_in_written_path && self.rng.chance(90) {
            left = left.parenthesized();
        }
        let right = right.at_least(Rank::BitOr);
        Expr::new(format!("{} {op} {}", left.text, right.text), Rank::Compare)
    }

    /// A comparison in a small integer type: a cast to the type, a literal
    /// or an expression fragment on the left, a literal or a cast on the
    /// right.
    fn typed_comparison(&mut self, truth: bool, at: Spot) -> Expr {
        let base = *self.rng.pick(&["u8", "u16", "i32", "usize"]);
        let (left, right) = (self.rng.below(200), self.rng.below(200));
        let op = self.comparison(left, right, truth);
        let (ty, ends_in_written_path) = self.int_type(base, at.level);
        let cast = |operand: String| Expr {
            ends_in_written_path,
            ..Expr::new(format!("{operand} as {ty}"), Rank::Cast)
        };
        let left = match self.rng.below(4) {
            0 if at.level < MACRO_LEVELS => {
                let (inner_ty, _) = self.int_type(base, at.level + 1);
                self.fragment(at.level, "expr", format!("{left} as {inner_ty}"))
            }
            1 if at.level < MACRO_LEVELS => {
                cast(self.fragment(at.level, "literal", left.to_string()).text)
            }
            _ => cast(self.int(left, at).at_least(Rank::Cast).text),
        };
        let right = if self.rng.chance(50) {
            Expr::new(right.to_string(), Rank::Atom)
        } else {
            Expr::new(format!("{right} as {ty}"), Rank::Cast)
        };
        self.compare(left, op, right)
    }

    /// A closure as a discriminant, which the type checker refuses: its
    /// parameters' types hold generic arguments with commas.
    fn closure(&mut self, level: usize) -> Expr {
        let ty = if self.can_use_fragment(level) {
            self.fragment(level, "ty", "Pair<u8, u16>".to_owned()).text
        } else {
            "Pair<u8, u16>".to_owned()
        };
        let template = *self.rng.pick(&[
            "|x: TYPE, y: u8| 0",
            "|a: &dyn Fn(u8) -> TYPE, b| 1 < 2",
            "move || -> TYPE { Pair(1, 2) }",
            "async |x: TYPE| 0",
            "|(a, b): (u8, u16), c: Vec<TYPE>| a > b",
            "|| 0 < 1",
        ]);
        Expr::new(template.replace("TYPE", &ty), Rank::Closure)
    }

    /// `value` through a macro fragment of one of the kinds a discriminant
    /// can hold.
    fn int_fragment(&mut self, value: u64, at: Spot) -> Expr {
        if at.level >= MACRO_LEVELS {
            return Expr::new(value.to_string(), Rank::Atom);
        }
        let level = at.level;
        match self.rng.below(6) {
            0 => {
                let argument = self.int(value, at.in_fragment()).text;
                self.fragment(level, "expr", argument)
            }
            1 => self.fragment(level, "literal", value.to_string()),
            2 => {
                let argument = self
                    .int(value, at.in_fragment().inside())
                    .parenthesized()
                    .text;
                self.fragment(level, "tt", argument)
            }
            3 => {
                let known = self.fragment(level, "ident", "THREE".to_owned());
                self.plus_known(known, 3, value, at)
            }
            4 => {
                let path = *self
                    .rng
                    .pick(&["THREE", "Pair<u8, u16>::K", "Pair::<u8, u16>::K"]);
                let known = self.fragment(level, "path", path.to_owned());
                self.plus_known(known, 3, value, at)
            }
            _ => {
                let (k, ty) = *self.rng.pick(&[(4, "u8"), (5, "Pair<u8, u16>")]);
                let ty = self.fragment(level, "ty", ty.to_owned());
                let known = Expr::new(format!("<{} as Tr>::K", ty.text), Rank::Atom);
                self.plus_known(known, k, value, at)
            }
        }
    }
}
