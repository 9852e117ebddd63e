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

// Files by path; rustfmt answers with `rustfmt_result` and counts its calls.
class FakeHost final : public Host {
 public:
  FakeHost(std::map<std::string, ReadResult, std::less<>> files, RustfmtResult rustfmt_result)
      : files_(std::move(files)), rustfmt_result_(std::move(rustfmt_result)) {}

  ReadResult read(std::string_view path) override {
    const auto file = files_.find(path);
    return file == files_.end() ? ReadResult{ReadStatus::NotFound, {}} : file->second;
  }

  RustfmtResult rustfmt(std::string_view code) override {
    ++rustfmt_calls;
    RustfmtResult result = rustfmt_result_;
    if (result.status == RustfmtStatus::Formatted) result.text = "formatted:\n" + std::string(code);
    return result;
  }

  int rustfmt_calls = 0;

 private:
  std::map<std::string, ReadResult, std::less<>> files_;
  RustfmtResult rustfmt_result_;
};

ReadResult file(std::string_view text) { return ReadResult{ReadStatus::Read, std::string(text)}; }

struct RunCase {
  std::vector<std::string_view> arguments;
  ReadResult input;  // the file `in.rs`
  int status;
  std::string_view out;
  std::string_view err;
};

constexpr std::string_view kUnsignedOnM =
    "// M: derive(Unsigned)\n"
    "#[allow(non_upper_case_globals, unused_qualifications)]\n"
    "const _: () = {\n"
    "    #[allow(clippy::useless_attribute)]\n"
    "    #[allow(rust_2018_idioms)]\n"
    "    extern crate zorv_traits as _zorv_traits;\n"
    "    impl _zorv_traits::Unsigned for M {}\n"
    "};\n";

TEST(Viewer, AnswersEveryInputWithItsOutputAndStatus) {
  const RunCase cases[] = {
      // Usage errors.
      {{"--bogus"}, file(""), kUnusable, "", "error: unknown option `--bogus` (see zorv-expand --help)\n"},
      {{"a.rs", "b.rs"}, file(""), kUnusable, "",
       "error: more than one input file: `a.rs` and `b.rs` (see zorv-expand --help)\n"},
      {{"--derive"}, file(""), kUnusable, "", "error: --derive needs the name of a derive (see zorv-expand --help)\n"},
      {{"--derive=Zero", "--derive", "One"}, file(""), kUnusable, "",
       "error: --derive given twice (see zorv-expand --help)\n"},
      {{"--derive", "Debug"}, file(""), kUnusable, "",
       "error: `Debug` is not one of the derives: FromPrimitive, ToPrimitive, ZorvOps, ZorvCast, Zero, One, Zorv, "
       "Float, Signed, Unsigned (see zorv-expand --help)\n"},
      // Input that cannot be used.
      {{"missing.rs"}, file(""), kUnusable, "", "error: cannot read missing.rs: no such file\n"},
      {{"in.rs"}, ReadResult{ReadStatus::IsDirectory, {}}, kUnusable, "",
       "error: cannot read in.rs: it is a directory\n"},
      {{"in.rs"}, ReadResult{ReadStatus::PermissionDenied, {}}, kUnusable, "",
       "error: cannot read in.rs: permission denied\n"},
      {{"in.rs"}, ReadResult{ReadStatus::Failed, "disk on fire"}, kUnusable, "",
       "error: cannot read in.rs: disk on fire\n"},
      {{"in.rs"}, file(""), kUnusable, "", "error: in.rs is empty\n"},
      {{"in.rs"}, file(std::string_view("a\0b", 3)), kUnusable, "",
       "error: in.rs is not a text file: it holds a NUL byte\n"},
      {{"in.rs"}, file("\xC0\x80"), kUnusable, "", "error: in.rs is not a text file: it is not UTF-8\n"},
      {{"in.rs"}, file("\xED\xA0\x80"), kUnusable, "", "error: in.rs is not a text file: it is not UTF-8\n"},
      {{"in.rs"}, file("\xF4\x90\x80\x80"), kUnusable, "", "error: in.rs is not a text file: it is not UTF-8\n"},
      {{"in.rs"}, file("x \xE2\x82"), kUnusable, "", "error: in.rs is not a text file: it is not UTF-8\n"},
      // Columns count characters: `é` is two bytes and one column.
      {{"in.rs"}, file("fn f() {}\nconst é: &str = \"open"), kUnusable, "",
       "error: in.rs:2:17: unterminated string literal\n"},
      // No derives of ours: a note, and success.
      {{"in.rs"}, file("#[derive(Debug)] struct A(f64);"), kSucceeded, "",
       "note: in.rs: no struct, enum or union derives one of zorv-derive's derives\n"},
      {{"--derive", "One", "-"}, file(""), kUnusable, "", "error: cannot read <stdin>: no such file\n"},
      {{"--derive", "One", "in.rs"}, file("#[derive(Zero)] struct A(f64);"), kSucceeded, "",
       "note: in.rs: no struct, enum or union derives `One`\n"},
      // A refusal is reported at the type's name, a parse failure where it
      // went wrong, and the tool goes on with the next type.
      {{"--no-rustfmt", "in.rs"},
       file("#[derive(Zero)]\nenum Color { Red }\n#[derive(Unsigned)] struct M;"),
       kRefused,
       kUnsignedOnM,
       "error: in.rs:2:6: This trait can only be derived for newtypes\n"},
      {{"--no-rustfmt", "in.rs"},
       file("#[derive(Zero, One)]\nstruct A(f64) fn f() {}\n#[derive(Unsigned)] struct M;"),
       kRefused,
       kUnsignedOnM,
       "error: in.rs:2:15: expected `where` or `;` after the tuple fields, found `fn`\n"},
      {{"--no-rustfmt", "in.rs"}, file("#[derive(One)]\n#[zorv_traits = \"a::b\"]\nstruct A(f64);"), kRefused, "",
       "error: in.rs:3:8: `\"a::b\"` is not a valid identifier\n"},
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
      {{"--tokens", "in.rs"}, file("#[derive(Unsigned)]\n#[zorv_traits = \"num\"]\nunion M { a: u8 }"), kSucceeded,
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
    std::string arguments;
    for (const std::string_view argument : row.arguments) arguments += " " + std::string(argument);
    SCOPED_TRACE(::testing::Message() << "arguments:" << arguments);
    FakeHost host({{"in.rs", row.input}}, RustfmtResult{RustfmtStatus::Missing, {}});
    const Outcome outcome = run(row.arguments, host);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
  }
}

// The lines of `out` that head an expansion.
std::string headers(std::string_view out) {
  std::string found;
  while (!out.empty()) {
    const std::string_view line = out.substr(0, out.find('\n') + 1);
    if (line.substr(0, 3) == "// ") found += line;
    out.remove_prefix(line.size());
  }
  return found;
}

// Every item whose derive lists name one of ours, plain or inside
// `cfg_attr`, either expands, under a header that says which `cfg` guards
// it, or gets a line that says why not.
TEST(Viewer, ExpandsOrReportsEveryItemThatDerivesOneOfOurs) {
  struct ItemCase {
    std::vector<std::string_view> arguments;
    std::string_view source;
    int status;
    std::string_view headers;
    std::string_view err;
  };
  const ItemCase cases[] = {
      // Not a struct, enum or union: the parser's error, where it went wrong.
      {{}, "#[derive(Zero)] crate struct S(f64);", kRefused, "",
       "error: in.rs:1:17: expected `struct`, `enum` or `union`, found `crate`\n"},
      {{}, "#[derive(Zero)] fn f() {}\n#[derive(One)]\ntrait T {}", kRefused, "",
       "error: in.rs:1:17: expected `struct`, `enum` or `union`, found `fn`\n"
       "error: in.rs:3:1: expected `struct`, `enum` or `union`, found `trait`\n"},
      {{}, "fn f() { #[derive(Zero)] let x = 1; }", kRefused, "",
       "error: in.rs:1:26: expected `struct`, `enum` or `union`, found `let`\n"},
      {{}, "struct S { #[derive(Zero)] pub f: u8 }", kRefused, "",
       "error: in.rs:1:32: expected `struct`, `enum` or `union`, found identifier `f`\n"},
      {{}, "mod m { #[derive(Zero)] }", kRefused, "",
       "error: in.rs:1:23: expected `struct`, `enum` or `union`, found the end of the input\n"},
      {{}, "#[derive(Zero)] struct;", kRefused, "",
       "error: in.rs:1:23: expected an identifier after `struct`, found `;`\n"},
      // Every visibility and a raw name.
      {{}, "#[derive(Unsigned)] pub(in crate::a) struct r#S;", kSucceeded, "// r#S: derive(Unsigned)\n", ""},
      // A macro's template: a note, since only the macro's uses make types.
      {{}, "macro_rules! m {\n    ($n:ident) => { #[derive(Zero)] struct $n(f64); };\n}", kSucceeded, "",
       "note: in.rs:2:44: this type is part of a macro, whose uses fill in `$n`; it is not expanded here\n"},
      {{}, "macro_rules! m { ($($t:tt)*) => { #[derive(Zero)] $($t)* }; }", kSucceeded, "",
       "note: in.rs:1:51: this type is part of a macro, whose uses fill in `$`; it is not expanded here\n"},
      // Generic parameters of every kind get a warning; the type expands.
      {{}, "#[derive(Zero)]\npub struct W<T>(T);", kSucceeded, "// W: derive(Zero)\n",
       "warning: in.rs:2:12: W has generic parameters; the derives write `impl ... for W` without them, which does "
       "not compile\n"},
      {{}, "#[derive(Unsigned, One)] struct L<'a>(&'a u8);", kSucceeded,
       "// L: derive(Unsigned)\n// L: derive(One)\n",
       "warning: in.rs:1:33: L has generic parameters; the derives write `impl ... for L` without them, which does "
       "not compile\n"},
      {{}, "#[derive(Unsigned)] struct C<const N: usize = 3>;", kSucceeded, "// C: derive(Unsigned)\n",
       "warning: in.rs:1:28: C has generic parameters; the derives write `impl ... for C` without them, which does "
       "not compile\n"},
      {{}, "#[derive(Unsigned)] struct E<>;", kSucceeded, "// E: derive(Unsigned)\n", ""},
      // `cfg_attr`, nested and among plain derives.
      {{}, "#[derive(Unsigned)]\n#[cfg_attr(test, derive(Debug, Zero))]\nstruct M(f64);", kSucceeded,
       "// M: derive(Unsigned)\n// M: derive(Zero) when cfg(test)\n", ""},
      {{},
       "#[cfg_attr(feature = \"num\", cfg_attr(all(\n    unix,\n    test\n), derive(Zero)), derive(One))] "
       "struct M(f64);",
       kSucceeded,
       "// M: derive(Zero) when cfg(all(feature = \"num\", all(unix, test)))\n"
       "// M: derive(One) when cfg(feature = \"num\")\n",
       ""},
      {{"--derive", "One"}, "#[derive(Zero)] #[cfg_attr(test, derive(One))] struct M(f64);", kSucceeded,
       "// M: derive(One) when cfg(test)\n", ""},
      {{}, "#[cfg_attr(test, derive(Zero))] enum E { A }", kRefused, "",
       "error: in.rs:1:38: This trait can only be derived for newtypes\n"},
  };
  for (const ItemCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    FakeHost host({{"in.rs", file(row.source)}}, RustfmtResult{RustfmtStatus::Missing, {}});
    std::vector<std::string_view> arguments = row.arguments;
    arguments.push_back("in.rs");
    const Outcome outcome = run(arguments, host);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(headers(outcome.out), row.headers);
    EXPECT_EQ(outcome.err, row.err);
  }
}

TEST(Viewer, RunsRustfmtUnlessToldNotTo) {
  struct RustfmtCase {
    std::vector<std::string_view> arguments;
    RustfmtResult rustfmt;
    int calls;
    std::string out;
    std::string_view err;
  };
  const std::string plain(kUnsignedOnM);
  const RustfmtCase cases[] = {
      {{"in.rs"}, RustfmtResult{RustfmtStatus::Formatted, {}}, 1, "formatted:\n" + plain, ""},
      {{"in.rs"}, RustfmtResult{RustfmtStatus::Missing, {}}, 1, plain, ""},
      {{"in.rs"}, RustfmtResult{RustfmtStatus::Failed, "error: no\nmore"}, 1, plain,
       "note: rustfmt failed, so the code is laid out without it: error: no\n"},
      {{"--no-rustfmt", "in.rs"}, RustfmtResult{RustfmtStatus::Formatted, {}}, 0, plain, ""},
      {{"--tokens", "in.rs"}, RustfmtResult{RustfmtStatus::Formatted, {}}, 0,
       "// M: derive(Unsigned)\nPunct # alone @call\n", ""},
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
  std::string source = "#[derive(Float)] struct W((";
  for (std::size_t k = 0; k < fields; ++k) source += std::string("u8,") + separator;
  source += "));";
  std::clock_t best = 0;
  for (int round = 0; round < 3; ++round) {
    FakeHost host({{"in.rs", file(source)}}, RustfmtResult{RustfmtStatus::Missing, {}});
    const std::clock_t start = std::clock();
    const Outcome outcome = run({"--tokens", "in.rs"}, host);
    const std::clock_t spent = std::clock() - start;
    EXPECT_EQ(outcome.status, kSucceeded) << outcome.err;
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
  EXPECT_LE(one_line, 4 * many_lines + CLOCKS_PER_SEC / 100)
      << "one line: " << one_line << " ticks, many lines: " << many_lines << " ticks";
}

TEST(Viewer, PrintsItsUsageOnHelp) {
  for (const std::string_view option : {"-h", "--help"}) {
    FakeHost host({}, RustfmtResult{});
    const Outcome outcome = run({option}, host);
    EXPECT_EQ(outcome.status, kSucceeded) << option;
    EXPECT_EQ(outcome.out.substr(0, 35), "usage: zorv-expand [OPTIONS] [FILE]") << option;
    EXPECT_EQ(outcome.err, "") << option;
  }
}

TEST(Viewer, ItsHelpNamesEveryDeriveInLinesThatFit) {
  FakeHost host({}, RustfmtResult{});
  const Outcome outcome = run({"--help"}, host);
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
