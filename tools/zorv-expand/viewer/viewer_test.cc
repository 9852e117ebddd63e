/*
 * Drives `run` in memory and compares its exit status, its output and its messages with expected
 * text. `FakeHost` takes the place of the file system, rustfmt, rustc and cargo: a test fills it,
 * passes it to `run`, then looks at the returned `Outcome` and, where it matters, at what the host
 * recorded. Most tests are tables of rows, with a new host for each row so that nothing recorded
 * carries over. Rows that care about the generated code compare the whole output, while those that
 * care about which types expand go through `headers` and compare only the heading lines. Two tests
 * near the end measure CPU time instead, to hold the tool to linear cost.
 */
#include "viewer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::viewer {
namespace {

// What `rustc --print cfg` prints on the machine of the tests.
constexpr std::string_view kHostCfg =
    "debug_assertions\npanic=\"unwind\"\ntarget_family=\"unix\"\ntarget_os=\"linux\"\nunix\n";

// Files by path; rustfmt answers with `rustfmt_result` and counts its calls;
// programs answer from `programs` by their command line, and are missing
// when it has none for it.
class FakeHost final : public Host {
 public:
  // Files and the rustfmt answer are fixed here, while program answers and the terminal flags are
  // public members that a test may change between construction and the call of `run`. Both
  // arguments are taken by value and moved, so a test can build large maps in place.
  FakeHost(std::map<std::string, ReadResult, std::less<>> files, RustfmtResult rustfmt_result)
      : files_(std::move(files)), rustfmt_result_(std::move(rustfmt_result)) {}

  // Standard input is no special case: it is the entry under the key `-`. A host without that
  // entry answers `NotFound`, which is how a row gets `cannot read <stdin>: no such file`.
  ReadResult read(std::string_view path) override {
    reads.emplace_back(path);
    // The map compares with `std::less<>`, so `find` takes the `string_view` as it is; with the
    // default comparison this line would not compile without building a `std::string` first.
    const auto file = files_.find(path);
    return file == files_.end() ? ReadResult{ReadStatus::NotFound, {}} : file->second;
  }

  // For `Formatted` the text given by the test is replaced with the code under a `formatted:`
  // line, so the output shows both that the code went through rustfmt and that the tool printed
  // the answer rather than its own layout. For `Failed` the text stays as the test gave it, since
  // it is rustfmt's message.
  RustfmtResult rustfmt(std::string_view code) override {
    ++rustfmt_calls;
    // A copy, so that the stored answer is still the test's own when the tool asks a second time.
    RustfmtResult result = rustfmt_result_;
    if (result.status == RustfmtStatus::Formatted) result.text = "formatted:\n" + std::string(code);
    return result;
  }

  // The parts are joined with single spaces to make the key, so `{"rustc", "--print", "cfg"}`
  // looks up `rustc --print cfg`. The key has to match to the letter: another order of options, or
  // one more of them, gives `Missing`, which the tool takes for a program that is not installed. A
  // part that holds a space itself looks the same as two parts.
  ProgramResult run_program(const std::vector<std::string>& command) override {
    std::string line;
    for (const std::string& part : command) line += (line.empty() ? "" : " ") + part;
    // Recorded before the lookup, so a command that has no answer is in the list too.
    commands.push_back(line);
    const auto program = programs.find(line);
    return program == programs.end() ? ProgramResult{ProgramStatus::Missing, {}} : program->second;
  }

  bool is_terminal(Stream stream) override { return stream == Stream::Input ? input_is_terminal : error_is_terminal; }

  // Kept apart from `Outcome::err`, so a test can tell what was shown while the tool worked from
  // what came with the outcome.
  void tell(std::string_view text) override { told += text; }

  int rustfmt_calls = 0;
  // The answer for rustc is there from the start because many rows rely on `unix` holding and
  // `windows` not holding. Cargo has no answer by default, so a test that views a package must add
  // its own or gets the behaviour without cargo.
  std::map<std::string, ProgramResult, std::less<>> programs{
      {"rustc --print cfg", ProgramResult{ProgramStatus::Succeeded, std::string(kHostCfg)}}};
  // The command lines in the order they were run, over every `run` given this host; a test that
  // uses one host twice sees both runs here.
  std::vector<std::string> commands;
  std::vector<std::string> reads;
  bool input_is_terminal = false;
  bool error_is_terminal = false;
  std::string told;

 private:
  std::map<std::string, ReadResult, std::less<>> files_;
  RustfmtResult rustfmt_result_;
};

// Copies by length and not up to a terminator, so text with a NUL byte inside, such as
// `std::string_view("a\0b", 3)`, arrives whole.
ReadResult file(std::string_view text) { return ReadResult{ReadStatus::Read, std::string(text)}; }

// A full comparison: `out` is the whole standard output, code included. The views point at
// literals or at constants of this namespace, which outlive the table; only the input owns its
// text.
struct RunCase {
  std::vector<std::string_view> arguments;
  ReadResult input;  // the file `in.rs`
  int status;
  std::string_view out;
  std::string_view err;
};

// The tool's own layout of the expansion, as it stands when rustfmt does not touch it. The `const
// _` block and the `extern crate` line belong to a type without a `zorv_traits` attribute; with
// one, the expansion is a bare `impl` on the named path, as the rows with `num` show.
constexpr std::string_view kUnsignedOnM =
    "// M: derive(Unsigned)\n"
    "#[allow(non_upper_case_globals, unused_qualifications)]\n"
    "const _: () = {\n"
    "    #[allow(clippy::useless_attribute)]\n"
    "    #[allow(rust_2018_idioms)]\n"
    "    extern crate zorv_traits as _zorv_traits;\n"
    "    impl _zorv_traits::Unsigned for M {}\n"
    "};\n";

// The host knows only `in.rs`, so `missing.rs` and `-` are files that do not exist. The rows for
// usage errors give an empty `in.rs`, which would be an error of its own, so their expected
// messages also show that the arguments are judged before any input is.
TEST(Viewer, AnswersEveryInputWithItsOutputAndStatus) {
  // The four rows that are not UTF-8 each break another rule: `C0 80` is an overlong NUL, `ED A0
  // 80` the surrogate U+D800, `F4 90 80 80` the value U+110000 just past the last code point, and
  // `E2 82` a three-byte sequence cut short. In the column row the opening quote follows 16
  // characters, hence 2:17; counted in bytes it would be 2:18.
  const RunCase cases[] = {
      // Usage errors.
      {{"--bogus"}, file(""), kUnusable, "", "error: unknown option `--bogus` (see zorv-expand --help)\n"},
      {{"a.rs", "b.rs"},
       file(""),
       kUnusable,
       "",
       "error: more than one input file: `a.rs` and `b.rs` (see zorv-expand --help)\n"},
      {{"--derive"}, file(""), kUnusable, "", "error: --derive needs the name of a derive (see zorv-expand --help)\n"},
      {{"--derive=Zero", "--derive", "One"},
       file(""),
       kUnusable,
       "",
       "error: --derive given twice (see zorv-expand --help)\n"},
      {{"--derive", "Debug"},
       file(""),
       kUnusable,
       "",
       "error: `Debug` is not one of the derives: FromPrimitive, ToPrimitive, ZorvOps, ZorvCast, Zero, One, Zorv, "
       "Float, Signed, Unsigned (see zorv-expand --help)\n"},
      {{"--cfg", "a=b"},
       file(""),
       kUnusable,
       "",
       "error: --cfg takes `name` or `key=\"value\"`, not `a=b` (see zorv-expand --help)\n"},
      {{"--cfg"},
       file(""),
       kUnusable,
       "",
       "error: --cfg needs an option: `name` or `key=\"value\"` (see zorv-expand --help)\n"},
      {{"--features"},
       file(""),
       kUnusable,
       "",
       "error: --features needs the names of features (see zorv-expand --help)\n"},
      {{"--all-features", "in.rs"},
       file(""),
       kUnusable,
       "",
       "error: --all-features views a crate, so it needs --crate (see zorv-expand --help)\n"},
      {{"-p", "x"},
       file(""),
       kUnusable,
       "",
       "error: --package views a crate, so it needs --crate (see zorv-expand --help)\n"},
      {{"--all-cfgs", "--cfg", "test"},
       file(""),
       kUnusable,
       "",
       "error: --all-cfgs shows every configuration, so it takes no --cfg or --features (see zorv-expand --help)\n"},
      {{"--crate", "a", "b"},
       file(""),
       kUnusable,
       "",
       "error: more than one input crate: `a` and `b` (see zorv-expand --help)\n"},
      {{"--crate", "a", "--manifest-path", "b/Cargo.toml"},
       file(""),
       kUnusable,
       "",
       "error: the crate is named twice: `a` and --manifest-path `b/Cargo.toml` (see zorv-expand --help)\n"},
      // Input that cannot be used.
      {{"missing.rs"}, file(""), kUnusable, "", "error: cannot read missing.rs: no such file\n"},
      {{"in.rs"},
       ReadResult{ReadStatus::IsDirectory, {}},
       kUnusable,
       "",
       "error: cannot read in.rs: it is a directory\n"},
      {{"in.rs"},
       ReadResult{ReadStatus::PermissionDenied, {}},
       kUnusable,
       "",
       "error: cannot read in.rs: permission denied\n"},
      {{"in.rs"},
       ReadResult{ReadStatus::Failed, "disk on fire"},
       kUnusable,
       "",
       "error: cannot read in.rs: disk on fire\n"},
      {{"in.rs"}, file(""), kUnusable, "", "error: in.rs is empty\n"},
      {{"in.rs"},
       file(std::string_view("a\0b", 3)),
       kUnusable,
       "",
       "error: in.rs is not a text file: it holds a NUL byte\n"},
      {{"in.rs"}, file("\xC0\x80"), kUnusable, "", "error: in.rs is not a text file: it is not UTF-8\n"},
      {{"in.rs"}, file("\xED\xA0\x80"), kUnusable, "", "error: in.rs is not a text file: it is not UTF-8\n"},
      {{"in.rs"}, file("\xF4\x90\x80\x80"), kUnusable, "", "error: in.rs is not a text file: it is not UTF-8\n"},
      {{"in.rs"}, file("x \xE2\x82"), kUnusable, "", "error: in.rs is not a text file: it is not UTF-8\n"},
      // Columns count characters: `é` is two bytes and one column.
      {{"in.rs"},
       file("fn f() {}\nconst é: &str = \"open"),
       kUnusable,
       "",
       "error: in.rs:2:17: unterminated string literal\n"},
      // No derives of ours: a note, and success.
      {{"in.rs"},
       file("#[derive(Debug)] struct A(f64);"),
       kSucceeded,
       "",
       "note: in.rs: no struct, enum or union derives one of zorv-derive's derives\n"},
      {{"--derive", "One", "-"}, file(""), kUnusable, "", "error: cannot read <stdin>: no such file\n"},
      {{"--derive", "One", "in.rs"},
       file("#[derive(Zero)] struct A(f64);"),
       kSucceeded,
       "",
       "note: in.rs: no struct, enum or union derives `One`\n"},
      // A refusal is reported at the type's name, a parse failure where it
      // went wrong, and the tool goes on with the next type.
      {{"--no-rustfmt", "in.rs"},
       file("#[derive(Zero)]\nenum Color { Red }\n#[derive(Unsigned)] struct M;"),
       kRefused,
       kUnsignedOnM,
       "error: in.rs:2:6: derive(Zero): This trait can only be derived for newtypes\n"},
      // Each derive that refuses a type says so in a line of its own.
      {{"--no-rustfmt", "in.rs"},
       file("#[derive(Zero, One, FromPrimitive)]\nstruct Color { red: u8, green: u8 }"),
       kRefused,
       "",
       "error: in.rs:2:8: derive(Zero): This trait can only be derived for newtypes\n"
       "error: in.rs:2:8: derive(One): This trait can only be derived for newtypes\n"
       "error: in.rs:2:8: `FromPrimitive` can be applied only to enums and newtypes, Color is neither\n"},
      {{"--no-rustfmt", "in.rs"},
       file("#[derive(Zero, One)]\nstruct A(f64) fn f() {}\n#[derive(Unsigned)] struct M;"),
       kRefused,
       kUnsignedOnM,
       "error: in.rs:2:15: expected `where` or `;` after the tuple fields, found `fn`\n"},
      {{"--no-rustfmt", "in.rs"},
       file("#[derive(One)]\n#[zorv_traits = \"a::b\"]\nstruct A(f64);"),
       kRefused,
       "",
       "error: in.rs:3:8: derive(One): `\"a::b\"` is not a valid identifier\n"},
      {{"--no-rustfmt", "--derive", "Unsigned", "in.rs"},
       file("#[derive(Zero, Unsigned)] enum E { A }\n#[derive(Unsigned)] struct M;"),
       kSucceeded,
       "// E: derive(Unsigned)\n"
       "#[allow(non_upper_case_globals, unused_qualifications)]\n"
       "const _: () = {\n"
       "    #[allow(clippy::useless_attribute)]\n"
       "    #[allow(rust_2018_idioms)]\n"
       "    extern crate zorv_traits as _zorv_traits;\n"
       "    impl _zorv_traits::Unsigned for E {}\n"
       "};\n"
       "\n"
       "// M: derive(Unsigned)\n"
       "#[allow(non_upper_case_globals, unused_qualifications)]\n"
       "const _: () = {\n"
       "    #[allow(clippy::useless_attribute)]\n"
       "    #[allow(rust_2018_idioms)]\n"
       "    extern crate zorv_traits as _zorv_traits;\n"
       "    impl _zorv_traits::Unsigned for M {}\n"
       "};\n",
       ""},
      // The token dump: span origins are the input tokens' positions.
      {{"--tokens", "in.rs"},
       file("#[derive(Unsigned)]\n#[zorv_traits = \"num\"]\nunion M { a: u8 }"),
       kSucceeded,
       "// M: derive(Unsigned)\n"
       "Ident impl @call\n"
       "Ident num @2:17\n"
       "Punct : joint @call\n"
       "Punct : alone @call\n"
       "Ident Unsigned @call\n"
       "Ident for @call\n"
       "Ident M @3:7\n"
       "Open {} @call\n"
       "Close {} @call\n",
       ""},
  };
  for (const RunCase& row : cases) {
    // Joined only for the trace, which names the row when an expectation fails; the loop goes on
    // after a failure, so one run of the test reports each row that differs.
    std::string arguments;
    for (const std::string_view argument : row.arguments) arguments += " " + std::string(argument);
    SCOPED_TRACE(::testing::Message() << "arguments:" << arguments);
    // rustfmt is missing here, which changes neither the code nor the messages, so rows need
    // `--no-rustfmt` only to say that the layout is the tool's own.
    FakeHost host({{"in.rs", row.input}}, RustfmtResult{RustfmtStatus::Missing, {}});
    const Outcome outcome = run(row.arguments, host);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
  }
}

// The lines of `out` that head an expansion.
std::string headers(std::string_view out) {
  // Collects whole lines in their order and drops the code between them. Both kinds of heading
  // start with `// `: `// === src/lib.rs (crate lib)` for a file and `// A: derive(Zero)` for an
  // expansion.
  std::string found;
  while (!out.empty()) {
    // The `+ 1` takes the newline into the line, so that the kept lines join up in the form of the
    // expected strings and `remove_prefix` lands on the start of the next line.
    const std::string_view line = out.substr(0, out.find('\n') + 1);
    if (line.substr(0, 3) == "// ") found += line;
    out.remove_prefix(line.size());
  }
  return found;
}

// Every item whose derive lists name one of ours, plain or inside
// `cfg_attr`, either expands, under a header that says which `cfg` guards
// it, or gets a line that says why not.
struct ItemCase {
  // Options only: `check_items` adds the file name itself, so a row that named `in.rs` as well
  // would give the tool two input files.
  std::vector<std::string_view> arguments;
  std::string_view source;
  int status;
  // The heading lines alone, in order, each with its newline. An empty string means that nothing
  // was expanded, which goes with success as well as with a refusal.
  std::string_view headers;
  std::string_view err;
};

// Runs each row on its source as `in.rs` and checks the headers of its
// expansions, its messages and its exit status.
void check_items(const ItemCase* cases, std::size_t count) {
  // The tables differ in length, so they come as a pointer and a count. The count must be that of
  // the same array, which the callers get from `std::size`.
  for (std::size_t k = 0; k < count; ++k) {
    const ItemCase& row = cases[k];
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    FakeHost host({{"in.rs", file(row.source)}}, RustfmtResult{RustfmtStatus::Missing, {}});
    // A copy, because the rows are const and the file name has to be added. It goes last, behind
    // options such as `--cfg test` whose value is the argument after them.
    std::vector<std::string_view> arguments = row.arguments;
    arguments.push_back("in.rs");
    const Outcome outcome = run(arguments, host);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(headers(outcome.out), row.headers);
    EXPECT_EQ(outcome.err, row.err);
  }
}

TEST(Viewer, ExpandsOrReportsEveryItemThatDerivesOneOfOurs) {
  // Positions can be checked by counting: `#[derive(Zero)] ` takes 16 columns, so the token after
  // it stands at 1:17. In `struct S { #[derive(Zero)] pub f: u8 }` the error is at `f`, not at
  // `pub`, because a visibility may come before `struct`. Where nothing follows the attribute, the
  // position is that of its closing bracket. Notes and warnings leave the status at `kSucceeded`;
  // only the `error:` rows give `kRefused`.
  const ItemCase cases[] = {
      // Not a struct, enum or union: the parser's error, where it went wrong.
      {{},
       "#[derive(Zero)] crate struct S(f64);",
       kRefused,
       "",
       "error: in.rs:1:17: expected `struct`, `enum` or `union`, found `crate`\n"},
      {{},
       "#[derive(Zero)] fn f() {}\n#[derive(One)]\ntrait T {}",
       kRefused,
       "",
       "error: in.rs:1:17: expected `struct`, `enum` or `union`, found `fn`\n"
       "error: in.rs:3:1: expected `struct`, `enum` or `union`, found `trait`\n"},
      {{},
       "fn f() { #[derive(Zero)] let x = 1; }",
       kRefused,
       "",
       "error: in.rs:1:26: expected `struct`, `enum` or `union`, found `let`\n"},
      {{},
       "struct S { #[derive(Zero)] pub f: u8 }",
       kRefused,
       "",
       "error: in.rs:1:32: expected `struct`, `enum` or `union`, found identifier `f`\n"},
      {{},
       "mod m { #[derive(Zero)] }",
       kRefused,
       "",
       "error: in.rs:1:23: expected `struct`, `enum` or `union`, found the end of the input\n"},
      {{},
       "#[derive(Zero)] struct;",
       kRefused,
       "",
       "error: in.rs:1:23: expected an identifier after `struct`, found `;`\n"},
      // Every visibility and a raw name.
      {{}, "#[derive(Unsigned)] pub(in crate::a) struct r#S;", kSucceeded, "// r#S: derive(Unsigned)\n", ""},
      // A macro's template: a note, since only the macro's uses make types.
      {{},
       "macro_rules! m {\n    ($n:ident) => { #[derive(Zero)] struct $n(f64); };\n}",
       kSucceeded,
       "",
       "note: in.rs:2:44: this type is part of a macro, whose uses fill in `$n`; it is not expanded here\n"},
      {{},
       "macro_rules! m { ($($t:tt)*) => { #[derive(Zero)] $($t)* }; }",
       kSucceeded,
       "",
       "note: in.rs:1:51: this type is part of a macro, whose uses fill in `$`; it is not expanded here\n"},
      // A type in a macro's definition is the macro's uses' to make; in an
      // invocation, the macro's expansion decides whether the compiler sees
      // it: a refusal there is a note.
      {{},
       "macro_rules! m { () => { #[derive(Zero)] struct A(f64, f64); }; }\n"
       "m! { #[derive(One)] enum B { X } }\nn!(#[derive(Zero)] struct C { #[cfg(a, b)] f: f64 });",
       kSucceeded,
       "",
       "note: in.rs:1:49: this type is part of a macro's definition, and only the macro's uses make it; it is not "
       "expanded here\n"
       "note: in.rs:2:26: derive(One): This trait can only be derived for newtypes (in a macro's invocation, so the "
       "compiler meets it only if the macro's expansion holds it)\n"
       "note: in.rs:3:40: `cfg` takes one predicate; combine several with `all(...)` or `any(...)` (in a macro's "
       "invocation, so the compiler meets it only if the macro's expansion holds it)\n"},
      // A type shown from a macro's invocation says so.
      {{},
       "items! { #[derive(Zero)] struct A(f64); }\ncfg_if! { if #[cfg(unix)] { #[derive(One)] struct B(f64); } }",
       kSucceeded,
       "// A: derive(Zero)\n// B: derive(One)\n",
       "note: in.rs:1:33: `A` stands in an invocation of `items!`, and is shown as written: the compiler expands what "
       "the macro makes of it\n"},
      // Generic parameters of every kind get a warning; the type expands.
      {{},
       "#[derive(Zero)]\npub struct W<T>(T);",
       kSucceeded,
       "// W: derive(Zero)\n",
       "warning: in.rs:2:12: W has generic parameters; the derives write `impl ... for W` without them, which does "
       "not compile\n"},
      {{},
       "#[derive(Unsigned, One)] struct L<'a>(&'a u8);",
       kSucceeded,
       "// L: derive(Unsigned)\n// L: derive(One)\n",
       "warning: in.rs:1:33: L has generic parameters; the derives write `impl ... for L` without them, which does "
       "not compile\n"},
      {{},
       "#[derive(Unsigned)] struct C<const N: usize = 3>;",
       kSucceeded,
       "// C: derive(Unsigned)\n",
       "warning: in.rs:1:28: C has generic parameters; the derives write `impl ... for C` without them, which does "
       "not compile\n"},
      {{}, "#[derive(Unsigned)] struct E<>;", kSucceeded, "// E: derive(Unsigned)\n", ""},
      // `cfg_attr`, nested and among plain derives.
      {{"--cfg", "test"},
       "#[derive(Unsigned)]\n#[cfg_attr(test, derive(Debug, Zero))]\nstruct M(f64);",
       kSucceeded,
       "// M: derive(Unsigned)\n// M: derive(Zero) when cfg(test)\n",
       ""},
      {{"--features", "num", "--cfg", "test"},
       "#[cfg_attr(feature = \"num\", cfg_attr(all(\n    unix,\n    test\n), derive(Zero)), derive(One))] "
       "struct M(f64);",
       kSucceeded,
       "// M: derive(Zero) when cfg(all(feature = \"num\", all(unix, test)))\n"
       "// M: derive(One) when cfg(feature = \"num\")\n",
       ""},
      {{"--derive", "One", "--cfg", "test"},
       "#[derive(Zero)] #[cfg_attr(test, derive(One))] struct M(f64);",
       kSucceeded,
       "// M: derive(One) when cfg(test)\n",
       ""},
      {{"--all-cfgs"},
       "#[cfg_attr(test, derive(Zero))] enum E { A }",
       kRefused,
       "",
       "error: in.rs:1:38: derive(Zero): This trait can only be derived for newtypes\n"},
  };
  // The headings are enough here, since these rows are about which types expand and under which
  // guard, not about the code made for them.
  check_items(cases, std::size(cases));
}

// What the derives see is what the compiler hands them once cfg is applied,
// with `unix` holding as `rustc --print cfg` prints it; each header names
// the predicates that decided what it shows.
TEST(Viewer, ShowsWhatTheCompilerExpandsUnderCfg) {
  // Without the newline, because the message either ends here or goes on with the count of derives
  // that cfg left out.
  constexpr std::string_view kNoDerives = "note: in.rs: no struct, enum or union derives one of zorv-derive's derives";
  // Owns its text, and the rows below hold views of it, so it has to be declared before the table
  // and live as long. The count is part of the text: it fits only rows in which cfg removes
  // exactly one derive.
  const std::string left_out = std::string(kNoDerives) + "; cfg leaves out 1 derive of ours (--all-cfgs shows them)\n";
  // Guards add up in source order: `#[cfg_attr(unix, cfg(test))]` followed by `#[cfg_attr(test,
  // derive(Zero))]` gives `all(unix, test, test)`, with the repeated predicate kept. Tuple fields
  // are named by their place in the source, so in `Pair(#[cfg(any())] u8, f64)` field 0 is
  // reported as left out and the one that remains makes a newtype. Under `--all-cfgs` both fields
  // stay and the same struct is refused. `--features=a,never b` is split at commas and at spaces.
  const ItemCase cases[] = {
      {{},
       "#[derive(FromPrimitive, ToPrimitive)]\nenum Computed { A = 1, #[cfg(any())] Hidden = 99, B }",
       kSucceeded,
       "// Computed: derive(FromPrimitive); Computed::Hidden left out by cfg(any())\n"
       "// Computed: derive(ToPrimitive); Computed::Hidden left out by cfg(any())\n",
       ""},
      // A whole item under a `cfg` that does not hold is not expanded.
      {{}, "#[cfg(feature = \"never\")] #[derive(Zero)] struct S(f64);", kSucceeded, "", left_out},
      {{"--features", "never"},
       "#[cfg(feature = \"never\")] #[derive(Zero)] struct S(f64);",
       kSucceeded,
       "// S: derive(Zero) when cfg(feature = \"never\")\n",
       ""},
      {{"--cfg", "feature=\"never\""},
       "#[cfg(feature = \"never\")] #[derive(Zero)] struct S(f64);",
       kSucceeded,
       "// S: derive(Zero) when cfg(feature = \"never\")\n",
       ""},
      {{"--features=a,never b"},
       "#[cfg(all(feature = \"b\", feature = \"never\"))] #[derive(Zero)] struct S(f64);",
       kSucceeded,
       "// S: derive(Zero) when cfg(all(feature = \"b\", feature = \"never\"))\n",
       ""},
      {{"--cfg", "test"},
       "#[cfg_attr(unix, cfg(test))] #[cfg_attr(test, derive(Zero))] struct S(f64);",
       kSucceeded,
       "// S: derive(Zero) when cfg(all(unix, test, test))\n",
       ""},
      {{}, "#[derive(Zero)] #[cfg_attr(windows, derive(One))] struct S(f64);", kSucceeded, "// S: derive(Zero)\n", ""},
      {{}, "#[cfg_attr(windows, derive(One))] struct S(f64);", kSucceeded, "", left_out},
      // A field under a `cfg` that does not hold is gone before the newtype
      // check; so is a variant, before the check of the variants.
      {{},
       "#[derive(Zero)] struct Pair(#[cfg(any())] u8, f64);",
       kSucceeded,
       "// Pair: derive(Zero); Pair.0 left out by cfg(any())\n",
       ""},
      {{},
       "#[derive(FromPrimitive)] enum E { A, #[cfg(not(unix))] B(u8) }",
       kSucceeded,
       "// E: derive(FromPrimitive); E::B left out by cfg(not(unix))\n",
       ""},
      {{},
       "#[derive(Unsigned)] struct S { #[cfg(unix)] a: u8, #[cfg_attr(unix, cfg(windows))] b: u8 }",
       kSucceeded,
       "// S: derive(Unsigned); S.a when cfg(unix); S.b left out by cfg(all(unix, windows))\n",
       ""},
      // Every configuration at once.
      {{"--all-cfgs"},
       "#[cfg(feature = \"never\")] #[derive(Zero)] struct Pair(#[cfg(any())] u8, f64);",
       kRefused,
       "",
       "error: in.rs:1:50: derive(Zero): This trait can only be derived for newtypes\n"},
      {{"--all-cfgs"},
       "#[cfg(windows)] #[derive(Unsigned)] enum E { #[cfg(any())] A, #[cfg(not(any()))] B }",
       kSucceeded,
       "// E: derive(Unsigned) when cfg(windows); E::A when cfg(any()); E::B when cfg(not(any()))\n",
       ""},
      // A malformed predicate is an error where it went wrong; the rest
      // expands.
      {{},
       "#[cfg(unix, windows)] #[derive(Zero)] struct A(f64);\n#[derive(Unsigned)] struct M;",
       kRefused,
       "// M: derive(Unsigned)\n",
       "error: in.rs:1:13: `cfg` takes one predicate; combine several with `all(...)` or `any(...)`\n"},
      {{},
       "#[derive(Zero)] enum E { #[cfg(feature = 1)] A }\n#[derive(Unsigned)] struct M;",
       kRefused,
       "// M: derive(Unsigned)\n",
       "error: in.rs:1:42: expected a string literal after `feature =`, found `1`\n"},
      {{"--all-cfgs"},
       "#[derive(Zero)] #[cfg_attr(windows)] struct A(f64);",
       kRefused,
       "",
       "error: in.rs:1:35: expected `,` after the predicate of `cfg_attr`, found `)`\n"},
  };
  check_items(cases, std::size(cases));
}

// Uses `RunCase` and not `ItemCase` because the attribute also changes the code: the path in `impl
// num::Unsigned for M {}` must come from the branch that holds, and `headers` would drop that
// line.
TEST(Viewer, AppliesZorvTraitsFromCfgAttr) {
  // In the first row `unix` holds and `windows` does not, so `num` is applied and `win` appears in
  // the heading only, as left out. In the second the predicates of the nested `cfg_attr`s are
  // combined from the outside in; the empty `all()` is true, so `all(all(), unix)` comes down to
  // `unix`.
  const RunCase cases[] = {
      {{"--no-rustfmt", "in.rs"},
       file("#[derive(Unsigned)]\n#[cfg_attr(unix, zorv_traits = \"num\")]\n#[cfg_attr(windows, zorv_traits = "
            "\"win\")]\nstruct M;"),
       kSucceeded,
       "// M: derive(Unsigned); zorv_traits = \"num\" when cfg(unix); zorv_traits = \"win\" left out by "
       "cfg(windows)\nimpl num::Unsigned for M {}\n",
       ""},
      {{"--no-rustfmt", "in.rs"},
       file("#[derive(Unsigned)]\n#[cfg_attr(all(), cfg_attr(unix, zorv_traits = \"num\"))]\nstruct M;"),
       kSucceeded,
       "// M: derive(Unsigned); zorv_traits = \"num\" when cfg(all(all(), unix))\nimpl num::Unsigned for M {}\n",
       ""},
  };
  for (const RunCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.input.text);
    FakeHost host({{"in.rs", row.input}}, RustfmtResult{RustfmtStatus::Missing, {}});
    const Outcome outcome = run(row.arguments, host);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
  }
}

// Derives under other names, as imports give them; look-alikes get a note.
TEST(Viewer, FollowsRenamedAndQualifiedDerives) {
  // What counts is the derive that a name leads to, not how it is spelt. With `use
  // zorv_derive::Zero as One`, `--derive Zero` therefore selects `#[derive(One)]`, and the heading
  // says `Zero`. An import from another crate takes the name away from ours even if it is spelt
  // the same. A name that is not ours costs a note and not the status, and the rest of its derive
  // list still expands, as `Unsigned` does in the last row.
  const ItemCase cases[] = {
      {{},
       "use zorv_derive::{Zero as Nothing};\nuse zorv_derive::Zero as Z;\nuse zorv_derive as zd;\n"
       "#[derive(Nothing)] struct A(f64);\n#[derive(Z)] struct B(f64);\n#[derive(zd::Zero)] struct C(f64);\n"
       "#[derive(::zorv_derive::Zero)] struct D(f64);\n#[derive(r#Z)] struct E(f64);",
       kSucceeded,
       "// A: derive(Zero)\n// B: derive(Zero)\n// C: derive(Zero)\n// D: derive(Zero)\n// E: derive(Zero)\n",
       ""},
      {{"--derive", "Zero"},
       "use zorv_derive::Zero as One;\n#[derive(One)] struct A(f64);",
       kSucceeded,
       "// A: derive(Zero)\n",
       ""},
      {{},
       "use other::Zero;\n#[derive(Zero)] struct A(f64);",
       kSucceeded,
       "",
       "note: in.rs:2:10: `Zero` is `other::Zero` here, not zorv-derive's `Zero`, so it is not expanded\n"
       "note: in.rs: no struct, enum or union derives one of zorv-derive's derives\n"},
      {{},
       "use zorv_derive as zd;\n#[derive(zd::Nothing, Unsigned)] struct M;",
       kSucceeded,
       "// M: derive(Unsigned)\n",
       "note: in.rs:2:10: zorv-derive has no derive `Nothing`, so `zd::Nothing` is not expanded\n"},
  };
  check_items(cases, std::size(cases));
}

// The compiler normalises names to NFC; the viewer warns where that may
// change one.
TEST(Viewer, WarnsOfNamesThatNormalisationMayChange) {
  const ItemCase cases[] = {
      {{},
       "#[derive(Zero)] struct Cafe\u0301(f64);",
       kSucceeded,
       "// Cafe\u0301: derive(Zero)\n",
       "warning: in.rs:1:24: `Cafe\u0301` holds U+0301, which the compiler's NFC normalisation of names may compose "
       "or replace, so that its code and messages spell the name otherwise\n"},
      {{},
       "#[derive(FromPrimitive)] enum E { \u212Bngstr\u00F6m, Caf\u00E9 }",
       kSucceeded,
       "// E: derive(FromPrimitive)\n",
       "warning: in.rs:1:35: `\u212Bngstr\u00F6m` holds U+212B, which the compiler's NFC normalisation of names may "
       "compose or replace, so that its code and messages spell the name otherwise\n"},
      {{}, "#[derive(Zero)] struct Caf\u00E9(f64);", kSucceeded, "// Caf\u00E9: derive(Zero)\n", ""},
  };
  check_items(cases, std::size(cases));
}

TEST(Viewer, WarnsWhenRustcCannotTellTheCfgOfThisMachine) {
  // The predicate is negated so that the heading tells whether `unix` holds: when rustc gives no
  // options, `not(unix)` is true and M expands; when `unix` is known, M is left out.
  const std::string_view source = "#[cfg(not(unix))] #[derive(Unsigned)] struct M;";
  struct Case {
    ProgramResult rustc;
    std::string_view headers;
    std::string_view err;
  };
  // In the last row rustc succeeds, but its second line is no option. The expected heading is
  // empty because `unix`, read before that line, makes `not(unix)` false; the derive is then
  // counted among those that cfg leaves out. In the row before it, only the first line of rustc's
  // message, `error: no`, is quoted.
  const Case cases[] = {
      {ProgramResult{ProgramStatus::Missing, {}}, "// M: derive(Unsigned) when cfg(not(unix))\n",
       "warning: `rustc --print cfg` failed (rustc is not installed), so no option of this machine's holds, only "
       "debug_assertions and those given\n"},
      {ProgramResult{ProgramStatus::Failed, "error: no\nmore"}, "// M: derive(Unsigned) when cfg(not(unix))\n",
       "warning: `rustc --print cfg` failed (error: no), so no option of this machine's holds, only "
       "debug_assertions and those given\n"},
      // The options before the line that is none hold.
      {ProgramResult{ProgramStatus::Succeeded, "unix\nnot an option\n"}, "",
       "warning: `rustc --print cfg` failed (it printed what is no cfg option), so no option of this machine's "
       "holds, only debug_assertions and those given\n"
       "note: in.rs: no struct, enum or union derives one of zorv-derive's derives; cfg leaves out 1 derive of ours "
       "(--all-cfgs shows them)\n"},
  };
  for (const Case& row : cases) {
    FakeHost host({{"in.rs", file(source)}}, RustfmtResult{RustfmtStatus::Missing, {}});
    // Assignment through `operator[]` replaces the answer that the host starts with; `insert` or
    // `emplace` would leave the old one in place.
    host.programs["rustc --print cfg"] = row.rustc;
    const Outcome outcome = run({"--no-rustfmt", "in.rs"}, host);
    EXPECT_EQ(outcome.status, kSucceeded);
    EXPECT_EQ(headers(outcome.out), row.headers);
    EXPECT_EQ(outcome.err, row.err);
  }
  // Looked up once, and only when a predicate needs it.
  FakeHost host({{"in.rs", file("#[cfg(unix)] fn f() {}\n#[cfg(unix)] fn g() {}")},
                 {"plain.rs", file("#[derive(Unsigned)] struct M;")}},
                RustfmtResult{RustfmtStatus::Missing, {}});
  // Two predicates in one file must lead to one lookup.
  run({"in.rs"}, host);
  // The same host again, with a source that has no predicate. The list of commands covers both
  // runs, so a single entry proves that the first run did not ask twice and that this one did not
  // ask at all.
  run({"plain.rs"}, host);
  EXPECT_EQ(host.commands, std::vector<std::string>{"rustc --print cfg"});
}

// A bare `zorv-expand` on a terminal says that it waits for Rust source;
// with its input piped, or a file to read, it says nothing.
TEST(Viewer, TellsATerminalThatItReadsStandardInput) {
  struct Case {
    std::vector<std::string_view> arguments;
    bool input_is_terminal;
    std::string_view told;
  };
  // The message depends on two things together: that the input is standard input, whether by `-`
  // or by no argument, and that standard input is a terminal. Each of the last two rows takes one
  // of them away and expects silence.
  const Case cases[] = {
      {{},
       true,
       "zorv-expand: reading Rust source from standard input until Ctrl-D; to view a file, pass its path: "
       "zorv-expand FILE\n"},
      {{"-"},
       true,
       "zorv-expand: reading Rust source from standard input until Ctrl-D; to view a file, pass its path: "
       "zorv-expand FILE\n"},
      {{}, false, ""},
      {{"in.rs"}, true, ""},
  };
  for (const Case& row : cases) {
    // Both sources are present and hold the same valid type, so each row succeeds and differs only
    // in what the tool tells.
    FakeHost host({{"-", file("#[derive(Unsigned)] struct M;")}, {"in.rs", file("#[derive(Unsigned)] struct M;")}},
                  RustfmtResult{RustfmtStatus::Missing, {}});
    host.input_is_terminal = row.input_is_terminal;
    const Outcome outcome = run(row.arguments, host);
    EXPECT_EQ(outcome.status, kSucceeded);
    EXPECT_EQ(host.told, row.told) << row.arguments.size() << " arguments, terminal: " << row.input_is_terminal;
  }
}

// What `cargo metadata` answers for the demo package, cut down to these fields. The `rename` is
// what lets `zd::Zero` in the sources lead to zorv-derive. `default` turns on `units`, so that
// feature holds unless `--no-default-features` is given. The example target is viewed only with
// `--all-targets`.
constexpr std::string_view kDemoMetadata = R"({"packages": [{
  "name": "demo",
  "manifest_path": "/w/demo/Cargo.toml",
  "dependencies": [{"name": "zorv-derive", "rename": "zd"}],
  "targets": [
    {"kind": ["lib"], "name": "demo", "src_path": "/w/demo/src/lib.rs"},
    {"kind": ["bin"], "name": "demo-tool", "src_path": "/w/demo/src/main.rs"},
    {"kind": ["example"], "name": "tour", "src_path": "/w/demo/examples/tour.rs"}
  ],
  "features": {"default": ["units"], "units": [], "extra": []}
}]})";

// A crate of files in module order, with a module whose file is missing.
FakeHost demo_crate() {
  // The files cover the ways in which a module finds its file: `units.rs` has its child in
  // `units/si.rs`, `shapes/mod.rs` resolves `#[path = "round.rs"]` in its own directory, and the
  // inline module adds a directory for `inline/deep.rs`. Files without an expansion, such as
  // `shapes/mod.rs` and `deep.rs`, get no heading. `alone.rs` belongs to no target, so it is seen
  // only when a row names it as the root.
  FakeHost host(
      {
          {"/w/demo/src/lib.rs",
           file("mod units;\nmod shapes;\n#[cfg(feature = \"extra\")] mod extra;\n#[cfg(not(feature = \"extra\"))]\n"
                "mod missing;\nmod inline { pub mod deep; }\n#[derive(zd::Zero)] pub struct Root(f64);\n")},
          {"/w/demo/src/units.rs", file("#[cfg(feature = \"units\")] mod si;\n#[derive(zd::One)] struct Unit(f64);\n")},
          {"/w/demo/src/units/si.rs", file("#[derive(zd::Zero)] struct Meter(f64);\n")},
          {"/w/demo/src/shapes/mod.rs", file("#[path = \"round.rs\"] mod circle;\n")},
          {"/w/demo/src/shapes/round.rs", file("#[derive(zd::Unsigned)] struct Radius;\n")},
          {"/w/demo/src/inline/deep.rs", file("")},
          {"/w/demo/src/extra.rs", file("#[derive(zd::Unsigned)] struct Extra;\n")},
          {"/w/demo/src/main.rs", file("#[derive(zorv_derive::Unsigned)] struct Tool;\n")},
          {"/w/demo/src/alone.rs",
           file("#[cfg(feature = \"tool\")] #[path = \"main.rs\"] mod tool;\n#[derive(zorv_derive::Zero)] struct "
                "Alone(f64);\n#[derive(zd::One)] struct Unit(f64);\n")},
          {"/w/demo/examples/tour.rs", file("#[derive(zorv_derive::Unsigned)] struct Tour;\n")},
      },
      RustfmtResult{RustfmtStatus::Missing, {}});
  // The tool asks cargo in two steps: `locate-project` gives the path of the manifest, and that
  // path goes into the `metadata` command. The newline after the path must be cut off in between,
  // or the key of the second command would not match and cargo would seem to be missing.
  host.programs["cargo locate-project --message-format plain --manifest-path demo/Cargo.toml"] =
      ProgramResult{ProgramStatus::Succeeded, "/w/demo/Cargo.toml\n"};
  // The form without `--manifest-path` is for the cargo subcommand when no crate is named and
  // cargo searches for itself.
  host.programs["cargo locate-project --message-format plain"] =
      ProgramResult{ProgramStatus::Succeeded, "/w/demo/Cargo.toml\n"};
  host.programs["cargo metadata --no-deps --format-version 1 --manifest-path /w/demo/Cargo.toml"] =
      ProgramResult{ProgramStatus::Succeeded, std::string(kDemoMetadata)};
  return host;
}

// The lines of `out` that head a file or an expansion.
TEST(Viewer, ViewsACrateThroughItsModuleFiles) {
  struct Case {
    std::vector<std::string_view> arguments;
    Program program;
    int status;
    std::string_view headers;
    std::string_view err;
  };
  constexpr std::string_view kMissing =
      "error: demo/src/lib.rs:5:1: file not found for module `missing`: create demo/src/missing.rs or "
      "demo/src/missing/mod.rs\n";
  // The cargo answers hold absolute paths, and the expected ones follow the way the crate was
  // named: `/w/demo/src/lib.rs` becomes `demo/src/lib.rs` for `demo`, and `src/lib.rs` when the
  // subcommand gets no path. With `--no-default-features --features extra`, `units` is off, so
  // `si.rs` drops out, and `extra` is on, so the missing module is not needed and the status is
  // `kSucceeded`. A root file has no metadata, so `zd` means nothing there and `zd::One` gets a
  // note.
  const Case cases[] = {
      {{"--crate", "demo"},
       Program::Viewer,
       kRefused,
       "// === demo/src/lib.rs (lib demo)\n"
       "// Root: derive(Zero)\n"
       "// === demo/src/units.rs (demo::units)\n"
       "// Unit: derive(One)\n"
       "// === demo/src/units/si.rs (demo::units::si)\n"
       "// Meter: derive(Zero)\n"
       "// === demo/src/shapes/round.rs (demo::shapes::circle)\n"
       "// Radius: derive(Unsigned)\n"
       "// === demo/src/main.rs (bin demo-tool)\n"
       "// Tool: derive(Unsigned)\n",
       kMissing},
      // Cargo's feature words: the default features and the requested ones.
      {{"--crate", "--no-default-features", "--features", "extra", "demo"},
       Program::Viewer,
       kSucceeded,
       "// === demo/src/lib.rs (lib demo)\n"
       "// Root: derive(Zero)\n"
       "// === demo/src/units.rs (demo::units)\n"
       "// Unit: derive(One)\n"
       "// === demo/src/shapes/round.rs (demo::shapes::circle)\n"
       "// Radius: derive(Unsigned)\n"
       "// === demo/src/extra.rs (demo::extra)\n"
       "// Extra: derive(Unsigned)\n"
       "// === demo/src/main.rs (bin demo-tool)\n"
       "// Tool: derive(Unsigned)\n",
       ""},
      {{"--crate", "--all-features", "--all-targets", "--derive", "Unsigned", "demo/Cargo.toml"},
       Program::Viewer,
       kSucceeded,
       "// === demo/src/shapes/round.rs (demo::shapes::circle)\n"
       "// Radius: derive(Unsigned)\n"
       "// === demo/src/extra.rs (demo::extra)\n"
       "// Extra: derive(Unsigned)\n"
       "// === demo/src/main.rs (bin demo-tool)\n"
       "// Tool: derive(Unsigned)\n"
       "// === demo/examples/tour.rs (example tour)\n"
       "// Tour: derive(Unsigned)\n",
       ""},
      // The cargo subcommand views the crate cargo finds, its paths as
      // cargo shows them.
      {{"--derive", "One"},
       Program::CargoSubcommand,
       kRefused,
       "// === src/units.rs (demo::units)\n// Unit: derive(One)\n",
       "error: src/lib.rs:5:1: file not found for module `missing`: create src/missing.rs or src/missing/mod.rs\n"},
      {{"--manifest-path", "demo/Cargo.toml", "--features", "extra", "--derive", "Unsigned"},
       Program::CargoSubcommand,
       kSucceeded,
       "// === demo/src/shapes/round.rs (demo::shapes::circle)\n// Radius: derive(Unsigned)\n"
       "// === demo/src/extra.rs (demo::extra)\n// Extra: derive(Unsigned)\n"
       "// === demo/src/main.rs (bin demo-tool)\n// Tool: derive(Unsigned)\n",
       ""},
      // A root file, without cargo, and so without the package's names for
      // its dependencies.
      {{"--crate", "/w/demo/src/alone.rs"},
       Program::Viewer,
       kSucceeded,
       "// === /w/demo/src/alone.rs (crate alone)\n// Alone: derive(Zero)\n",
       "note: /w/demo/src/alone.rs:3:10: `zd::One` is not zorv-derive's `One`, so it is not expanded\n"},
      {{"--crate", "--features", "tool", "/w/demo/src/alone.rs"},
       Program::Viewer,
       kSucceeded,
       "// === /w/demo/src/alone.rs (crate alone)\n// Alone: derive(Zero)\n"
       "// === /w/demo/src/main.rs (alone::tool)\n// Tool: derive(Unsigned)\n",
       "note: /w/demo/src/alone.rs:3:10: `zd::One` is not zorv-derive's `One`, so it is not expanded\n"},
      // What keeps a crate from being viewed.
      {{"--crate", "--features", "nope", "demo"},
       Program::Viewer,
       kUnusable,
       "",
       "error: the package `demo` has no feature `nope`\n"},
      {{"--crate", "-p", "other", "demo"},
       Program::Viewer,
       kUnusable,
       "",
       "error: the workspace has no package `other`\n"},
      {{"--crate", "elsewhere"},
       Program::Viewer,
       kUnusable,
       "",
       "error: cargo finds no crate: error: could not find `Cargo.toml` in `elsewhere`\n"},
      {{"--crate", "--all-features", "/w/demo/src/alone.rs"},
       Program::Viewer,
       kUnusable,
       "",
       "error: `/w/demo/src/alone.rs` is a root file, whose features and packages only a Cargo.toml names\n"},
  };
  for (const Case& row : cases) {
    std::string arguments;
    for (const std::string_view argument : row.arguments) arguments += " " + std::string(argument);
    SCOPED_TRACE(::testing::Message() << "arguments:" << arguments);
    FakeHost host = demo_crate();
    // Needed by the one row that names `elsewhere`. Cargo exists but fails, which ends the run
    // with the first line of its message; without this answer cargo would count as not installed,
    // and the tool would look for the roots itself.
    host.programs["cargo locate-project --message-format plain --manifest-path elsewhere/Cargo.toml"] =
        ProgramResult{ProgramStatus::Failed, "error: could not find `Cargo.toml` in `elsewhere`\nmore"};
    std::vector<std::string_view> with_layout = row.arguments;
    // Added after the path that ends many of the rows, so options must be accepted behind the
    // input as well.
    with_layout.push_back("--no-rustfmt");
    const Outcome outcome = run(with_layout, host, row.program);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(headers(outcome.out), row.headers);
    EXPECT_EQ(outcome.err, row.err);
  }
}

// A derive path resolves through the imports of every module of the crate,
// whatever file holds them; a module's inner `cfg` can leave out its file.
TEST(Viewer, ResolvesDerivePathsAcrossTheFilesOfACrate) {
  // `use super::*` in `m.rs` brings in `Q` from the root, so `zdx::Zero`, `crate::Q`, `super::Q`
  // and `Q` are four ways to one derive, and B expands four times because repeats are not merged.
  // `crate::m::Q` in `deep.rs` goes through that glob import in turn. In `gone.rs` the inner
  // attribute comes down to `cfg(windows)`, which does not hold, so neither its type nor its
  // missing module is reported.
  FakeHost host(
      {
          {"src/lib.rs",
           file("extern crate zorv_derive as zdx;\nuse zorv_derive::Zero as Q;\nmod re;\nmod m;\n"
                "#[derive(re::RUnsigned)] struct A;\n")},
          {"src/re.rs", file("pub use zorv_derive::{Unsigned as RUnsigned};\n")},
          {"src/m.rs",
           file("use super::*;\nmod gone;\nmod deep;\n#[derive(zdx::Zero, crate::Q, super::Q, Q)] struct B(f64);\n"
                "#[derive(crate::re::Nothing, super::super::Q)] struct C;\n")},
          {"src/m/gone.rs",
           file("#![cfg_attr(unix, cfg(windows))]\nmod missing;\n#[derive(zdx::One)] struct D(f64);\n")},
          {"src/m/deep.rs",
           file("#[derive(super::super::re::RUnsigned)] struct E;\n#[derive(crate::m::Q)] struct F(f64);\n")},
      },
      RustfmtResult{RustfmtStatus::Missing, {}});
  const Outcome outcome = run({"--crate", "--no-rustfmt", "src/lib.rs"}, host);
  // Paths that cannot be resolved are notes, so the status stays at success although C expands
  // nothing.
  EXPECT_EQ(outcome.status, kSucceeded);
  EXPECT_EQ(headers(outcome.out),
            "// === src/lib.rs (crate lib)\n// A: derive(Unsigned)\n"
            "// === src/m.rs (lib::m)\n// B: derive(Zero)\n// B: derive(Zero)\n// B: derive(Zero)\n"
            "// B: derive(Zero)\n"
            "// === src/m/deep.rs (lib::m::deep)\n// E: derive(Unsigned)\n// F: derive(Zero)\n");
  // Each path of a derive list is reported at its own start: `#[derive(` takes nine columns, so
  // the first is at 10, and after its 18 characters, the comma and the space, the second is at 30.
  // From `m`, one `super` reaches the root and the next has nowhere to go.
  EXPECT_EQ(outcome.err,
            "note: src/m.rs:5:10: the viewer cannot resolve `crate::re::Nothing`: its module holds no `Nothing` "
            "that the viewer finds; it is not expanded\n"
            "note: src/m.rs:5:30: the viewer cannot resolve `super::super::Q`: there is no module above the "
            "crate's root; it is not expanded\n");
}

// A program may reach the derives through its package's library, when the
// package depends on zorv-derive.
TEST(Viewer, FollowsPathsThroughThePackagesLibrary) {
  // The program's file imports nothing: `pkg` is the name of the library target, and the path goes
  // on through the public re-export in the library's `re` module. The library declares no type of
  // its own, so it gets no heading.
  FakeHost host({{"/w/pkg/src/lib.rs", file("pub mod re { pub use zorv_derive::Zero as Nil; }\n")},
                 {"/w/pkg/src/main.rs", file("#[derive(pkg::re::Nil, pkg::re::Nothing)] struct A(f64);\n")}},
                RustfmtResult{RustfmtStatus::Missing, {}});
  host.programs["cargo locate-project --message-format plain --manifest-path pkg/Cargo.toml"] =
      ProgramResult{ProgramStatus::Succeeded, "/w/pkg/Cargo.toml\n"};
  // The dependency on zorv-derive has no `rename`, and the library and the program are two targets
  // of one package. The library's target name, not its file name, is the first segment of the
  // paths that the program writes.
  host.programs["cargo metadata --no-deps --format-version 1 --manifest-path /w/pkg/Cargo.toml"] =
      ProgramResult{ProgramStatus::Succeeded, R"({"packages": [{"name": "pkg", "manifest_path": "/w/pkg/Cargo.toml",
        "dependencies": [{"name": "zorv-derive"}], "features": {}, "targets": [
          {"kind": ["lib"], "name": "pkg", "src_path": "/w/pkg/src/lib.rs"},
          {"kind": ["bin"], "name": "tool", "src_path": "/w/pkg/src/main.rs"}]}]})"};
  const Outcome outcome = run({"--crate", "--no-rustfmt", "pkg"}, host);
  EXPECT_EQ(outcome.status, kSucceeded);
  EXPECT_EQ(headers(outcome.out), "// === pkg/src/main.rs (bin tool)\n// A: derive(Zero)\n");
  EXPECT_EQ(outcome.err,
            "note: pkg/src/main.rs:1:24: the viewer cannot resolve `pkg::re::Nothing`: its module holds no "
            "`Nothing` that the viewer finds; it is not expanded\n");
}

// Nothing here stops the run: each module that cannot be used costs one message, and the type
// after the declarations still expands.
TEST(Viewer, ReportsModuleFilesItCannotUseAtTheirDeclarations) {
  // `again` points back at the root through `#[path]`, which would recurse without end if the tool
  // did not compare a module's file with the files around it. `backend` and `featured` have paths
  // only under predicates that do not hold, so the ordinary places are tried and the message then
  // says what would make the other paths apply. `elsewhere` is declared inside a macro's
  // invocation and so gets a note and no error.
  FakeHost host(
      {
          {"src/lib.rs",
           file("mod both;\nmod unreadable;\nfn f() { mod in_block; }\n#[path = \"lib.rs\"] mod again;\nmod bad;\n"
                "mod unlexed;\n#[cfg_attr(linux_raw, path = \"raw.rs\")]\n#[cfg_attr(all(a, b), path = \"ab.rs\")]\n"
                "#[cfg_attr(target_os = \"none\", path = \"none.rs\")] mod backend;\n"
                "#[cfg_attr(feature = \"x\", path = \"x.rs\")] mod featured;\n#[derive(Unsigned)] struct Last;\n"
                "m! { mod elsewhere; }\n")},
          {"src/both.rs", file("")},
          {"src/both/mod.rs", file("")},
          {"src/unreadable.rs", ReadResult{ReadStatus::PermissionDenied, {}}},
          {"src/bad.rs", file(std::string_view("\0", 1))},
          {"src/unlexed.rs", file("\n  \"open")},
      },
      RustfmtResult{RustfmtStatus::Missing, {}});
  const Outcome outcome = run({"--crate", "src/lib.rs"}, host);
  // `kRefused` and not `kUnusable`, because the root file itself could be read; only its modules
  // failed.
  EXPECT_EQ(outcome.status, kRefused);
  EXPECT_EQ(headers(outcome.out), "// === src/lib.rs (crate lib)\n// Last: derive(Unsigned)\n");
  EXPECT_EQ(outcome.err,
            "error: src/lib.rs:1:1: the file of module `both` is both src/both.rs and src/both/mod.rs; remove one "
            "of them\n"
            "error: src/lib.rs:2:1: cannot read src/unreadable.rs for module `unreadable`: permission denied\n"
            "error: src/lib.rs:3:10: module `in_block` is declared in a function's body, where its file needs a "
            "#[path = \"...\"]\n"
            "error: src/lib.rs:4:20: module `again` is src/lib.rs, a file around it: modules cannot contain "
            "themselves\n"
            "error: src/lib.rs:9:51: file not found for module `backend`: create src/backend.rs or "
            "src/backend/mod.rs; `cfg_attr`s give it other paths when `linux_raw`, `all(a, b)` or `target_os = "
            "\"none\"` holds, as a build script or a feature may make it: try --cfg linux_raw or "
            "--cfg 'target_os=\"none\"'\n"
            "error: src/lib.rs:10:43: file not found for module `featured`: create src/featured.rs or "
            "src/featured/mod.rs; `cfg_attr(feature = \"x\", path = ...)` gives it another path when "
            "`feature = \"x\"` holds, as a build script or a feature may make it: try --features x\n"
            "note: src/lib.rs:12:6: file not found for module `elsewhere`: create src/elsewhere.rs or "
            "src/elsewhere/mod.rs (declared in a macro's invocation, whose expansion may not declare it)\n"
            "error: src/bad.rs is not a text file: it holds a NUL byte\n"
            "error: src/unlexed.rs:2:3: unterminated string literal\n");
}

// This host has no answer for cargo, which the tool takes as not installed. It then looks for the
// two usual root files, and one of them is enough. No package name is known, so headings and
// module paths start with `crate`.
TEST(Viewer, FindsTheRootsOfACrateWithoutCargo) {
  FakeHost host({{"demo/src/main.rs", file("mod a;\n#[derive(Unsigned)] struct M;")},
                 {"demo/src/a.rs", file("#[derive(Unsigned)] struct A;")}},
                RustfmtResult{RustfmtStatus::Missing, {}});
  const Outcome outcome = run({"--crate", "demo"}, host);
  EXPECT_EQ(outcome.status, kSucceeded);
  EXPECT_EQ(headers(outcome.out),
            "// === demo/src/main.rs (crate)\n// M: derive(Unsigned)\n"
            "// === demo/src/a.rs (crate::a)\n// A: derive(Unsigned)\n");
  EXPECT_EQ(outcome.err,
            "note: cargo is not installed, so the crate's roots are src/lib.rs and src/main.rs and no default "
            "feature holds\n");
  // With neither root file there is nothing to view, and the status is `kUnusable`. The note about
  // cargo still comes before the error, since it explains why just these two files were looked
  // for.
  FakeHost empty({}, RustfmtResult{RustfmtStatus::Missing, {}});
  const Outcome none = run({"--crate", "demo"}, empty);
  EXPECT_EQ(none.status, kUnusable);
  EXPECT_EQ(none.err,
            "note: cargo is not installed, so the crate's roots are src/lib.rs and src/main.rs and no default "
            "feature holds\nerror: demo/src holds neither lib.rs nor main.rs\n");
}

// A large crate gets a count of its files on a terminal, and a small one
// or one whose standard error is no terminal nothing.
TEST(Viewer, CountsTheFilesOfALargeCrateOnATerminal) {
  struct Case {
    std::size_t modules;
    bool error_is_terminal;
    bool counted;
  };
  // One row that must show the count and two that each lack one condition: 150 modules without a
  // terminal, and 50 modules on one. The root adds a file, so the crates have 151 and 51 files,
  // well on either side of 100.
  const Case cases[] = {{150, true, true}, {150, false, false}, {50, true, false}};
  for (const Case& row : cases) {
    std::map<std::string, ReadResult, std::less<>> files;
    std::string root;
    // Builds the root and the module files together, so each `mod` line has its file. The files
    // are empty, which is accepted for a module.
    for (std::size_t k = 0; k < row.modules; ++k) {
      root += "mod m" + std::to_string(k) + ";\n";
      files["src/m" + std::to_string(k) + ".rs"] = file("");
    }
    files["src/lib.rs"] = file(root);
    FakeHost host(std::move(files), RustfmtResult{RustfmtStatus::Missing, {}});
    // Standard error is the stream that counts, because the progress goes there; the flag for
    // standard input stays false.
    host.error_is_terminal = row.error_is_terminal;
    const Outcome outcome = run({"--crate", "src/lib.rs"}, host);
    EXPECT_EQ(outcome.status, kSucceeded);
    if (!row.counted) {
      EXPECT_EQ(host.told, "") << row.modules << " modules";
      continue;
    }
    std::string expected;
    // The first message comes with file 100 and then one with each further file, the root
    // included: for 150 modules that is 100 to 151, or 52 messages. Each starts with a carriage
    // return and so overwrites the one before it.
    for (std::size_t count = 100; count <= row.modules + 1; ++count) {
      expected += "\rzorv-expand: " + std::to_string(count) + " files read";
    }
    // Wipes the count when reading is done, so that it does not mix with what is printed next. The
    // longest text here, `zorv-expand: 151 files read`, has 27 characters, which the 40 spaces
    // cover.
    expected += "\r" + std::string(40, ' ') + "\r";
    EXPECT_EQ(host.told, expected);
  }
}

TEST(Viewer, RunsRustfmtUnlessToldNotTo) {
  struct RustfmtCase {
    std::vector<std::string_view> arguments;
    RustfmtResult rustfmt;
    // Tells a run that skipped rustfmt from one that called it and ignored the answer; the output
    // alone would look the same in both.
    int calls;
    std::string out;
    std::string_view err;
  };
  // A `std::string` because the first row puts a prefix before it with `+`, which `string_view`
  // does not offer.
  const std::string plain(kUnsignedOnM);
  // A missing rustfmt is passed over in silence, while a failing one gets a note with the first
  // line of its message; both fall back to the tool's own layout, and the status stays at success.
  // `--no-rustfmt` and `--tokens` must not call it at all, even though it would have answered.
  const RustfmtCase cases[] = {
      {{"in.rs"}, RustfmtResult{RustfmtStatus::Formatted, {}}, 1, "formatted:\n" + plain, ""},
      {{"in.rs"}, RustfmtResult{RustfmtStatus::Missing, {}}, 1, plain, ""},
      {{"in.rs"},
       RustfmtResult{RustfmtStatus::Failed, "error: no\nmore"},
       1,
       plain,
       "note: rustfmt failed, so the code is laid out without it: error: no\n"},
      {{"--no-rustfmt", "in.rs"}, RustfmtResult{RustfmtStatus::Formatted, {}}, 0, plain, ""},
      {{"--tokens", "in.rs"},
       RustfmtResult{RustfmtStatus::Formatted, {}},
       0,
       "// M: derive(Unsigned)\nPunct # alone @call\n",
       ""},
  };
  for (const RustfmtCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "first argument: " << row.arguments[0] << ", rustfmt status "
                                      << static_cast<int>(row.rustfmt.status));
    FakeHost host({{"in.rs", file("#[derive(Unsigned)] struct M;")}}, row.rustfmt);
    const Outcome outcome = run(row.arguments, host);
    EXPECT_EQ(outcome.status, kSucceeded);
    EXPECT_EQ(host.rustfmt_calls, row.calls);
    // A token dump is long; its first line shows what it is.
    EXPECT_EQ(row.arguments[0] == "--tokens" ? outcome.out.substr(0, row.out.size()) : outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
  }
}

// CPU time of the token dump of a newtype whose inner type has `fields`
// fields, all on one line or one to a line: the best of a few runs.
std::clock_t best_token_dump_time(std::size_t fields, char separator) {
  // For two fields and a space the source is `#[derive(Float)] struct W((u8, u8, ));`, a newtype
  // around one tuple. Both separators are one character, so the two sources have the same length
  // and the same tokens and differ only in where lines end.
  std::string source = "#[derive(Float)] struct W((";
  for (std::size_t k = 0; k < fields; ++k) source += std::string("u8,") + separator;
  source += "));";
  std::clock_t best = 0;
  // Other load on the machine can only add time, so the smallest of three runs is the nearest to
  // the true cost.
  for (int round = 0; round < 3; ++round) {
    // Built before the clock starts, so that copying the source into the host is not measured.
    FakeHost host({{"in.rs", file(source)}}, RustfmtResult{RustfmtStatus::Missing, {}});
    const std::clock_t start = std::clock();
    const Outcome outcome = run({"--tokens", "in.rs"}, host);
    const std::clock_t spent = std::clock() - start;
    // A run that failed early would be quick and could pass the comparison, so success is checked
    // in each round.
    EXPECT_EQ(outcome.status, kSucceeded) << outcome.err;
    // `best` starts at 0, which no time could beat, so the first round sets it without a
    // comparison.
    if (round == 0 || spent < best) best = spent;
  }
  return best;
}

// Every output token copied from the input has its position printed, so
// positions counted from the start of each line would make a long line
// quadratic: about 30 times the time of the same tokens on many lines at
// this size. The factor allowed is generous, for loaded machines.
TEST(Viewer, DumpsTokensOfOneLongLineInTheTimeOfManyLines) {
  constexpr std::size_t kFields = 2000;
  const std::clock_t many_lines = best_token_dump_time(kFields, '\n');
  const std::clock_t one_line = best_token_dump_time(kFields, ' ');
  // The added hundredth of a second keeps the limit meaningful when the times are near the clock's
  // resolution. If many lines take 5 ms, one line may take 4 * 5 + 10 = 30 ms, whereas the
  // quadratic case would be near 150 ms.
  EXPECT_LE(one_line, 4 * many_lines + CLOCKS_PER_SEC / 100)
      << "one line: " << one_line << " ticks, many lines: " << many_lines << " ticks";
}

// CPU time of viewing a file of `copies` copies of items that every part of
// the scan reads: imports, attributes under cfg, functions with module
// declarations, and one struct with a field of a function type per copy.
std::clock_t best_scan_time(std::size_t copies) {
  std::string items;
  std::string fields;
  // The number in each name keeps the items distinct. The items stand side by side in the file,
  // while the fields gather in one struct, so the scan meets both a long file and a single group
  // that grows with `copies`.
  for (std::size_t k = 0; k < copies; ++k) {
    const std::string n = std::to_string(k);
    items += "use a::{b as c" + n + ", d::*};\n#[cfg(unix)] #[cfg_attr(unix, derive(Debug))] struct S" + n +
             " { #[cfg(windows)] a: u8 }\nfn f" + n + "<T: Into<u8>>(t: [u8; { 1 }]) { mod m" + n +
             "; }\n#[cfg(windows)] mod w" + n + ";\n";
    fields += "f" + n + ": fn(u8) -> u8, ";
  }
  // No derive is one of ours, so nothing expands and the time is that of the scan. The run is
  // without `--crate`, and it must succeed although no file exists for the `mod` declarations.
  const std::string source = items + "#[derive(Debug)] struct F { " + fields + "}\n";
  std::clock_t best = 0;
  for (int round = 0; round < 3; ++round) {
    FakeHost host({{"in.rs", file(source)}}, RustfmtResult{RustfmtStatus::Missing, {}});
    const std::clock_t start = std::clock();
    const Outcome outcome = run({"in.rs"}, host);
    const std::clock_t spent = std::clock() - start;
    EXPECT_EQ(outcome.status, kSucceeded) << outcome.err;
    if (round == 0 || spent < best) best = spent;
  }
  return best;
}

// Four times the input takes about four times the time; a scan that looked
// ahead from each item to the end of its group would take sixteen.
TEST(Viewer, ScansFilesInTimeLinearInTheirLength) {
  constexpr std::size_t kCopies = 2000;
  const std::clock_t small = best_scan_time(kCopies);
  const std::clock_t large = best_scan_time(4 * kCopies);
  // The factor 8 lies between the 4 of a linear scan and the 16 of a quadratic one for 2000
  // against 8000 copies, so noise of up to twice the time does not fail the test and quadratic
  // growth does.
  EXPECT_LE(large, 8 * small + CLOCKS_PER_SEC / 100) << "large: " << large << " ticks, small: " << small << " ticks";
}

TEST(Viewer, PrintsItsUsageOnHelp) {
  for (const std::string_view option : {"-h", "--help"}) {
    // The host has no files, not even standard input, so the tool could not succeed if it tried to
    // read before it answered the option.
    FakeHost host({}, RustfmtResult{});
    const Outcome outcome = run({option}, host);
    EXPECT_EQ(outcome.status, kSucceeded) << option;
    // The first 35 characters are exactly the usage line as far as `[FILE]`; what follows is left
    // open here.
    EXPECT_EQ(outcome.out.substr(0, 35), "usage: zorv-expand [OPTIONS] [FILE]") << option;
    EXPECT_EQ(outcome.err, "") << option;
  }
}

TEST(Viewer, ItsHelpNamesEveryDeriveInLinesThatFit) {
  FakeHost host({}, RustfmtResult{});
  const Outcome outcome = run({"--help"}, host);
  // The paragraph is searched as one string with its line breaks, between the blank line before it
  // and `Options:` after it, so a derive that is added, renamed or wrapped in another way fails
  // the test. The derives come in the same order as in the error for an unknown `--derive`.
  EXPECT_NE(outcome.out.find("\n\n"
                             "Shows the code that zorv-derive's derives generate for the types of a Rust\n"
                             "source file: every struct, enum and union whose #[derive(...)] names one of\n"
                             "FromPrimitive, ToPrimitive, ZorvOps, ZorvCast, Zero, One, Zorv, Float, Signed\n"
                             "and Unsigned. FILE is read from standard input when it is `-` or left out.\n"
                             "\n"
                             "Options:\n"),
            std::string::npos)
      << outcome.out;
}

}  // namespace
}  // namespace zorv::viewer
