/*
 * Checks the derive input by writing the expected result as Rust text, lexing it and comparing its
 * tokens with those built from the source. Each table row goes through the lexer, the file scan
 * and `derive_input`, and then has its conditions and decisions turned back into text for
 * comparison. One table runs under a fixed configuration, another with every predicate assumed to
 * hold, and a last test covers malformed predicates.
 */
#include "derive_input.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core_types.h"
#include "syntax/lexer.h"
#include "test_configuration.h"

namespace zorv::viewer {
namespace {

// Cuts a predicate out of the source by the offsets of its first and last tokens. A closing
// delimiter counts as one character, so `any()` ends one past the offset of its `)`.
std::string source_text(std::string_view source, const LexedSource& lexed, PredicateTokens predicate) {
  const Token& last = lexed.tokens[predicate.second];
  const std::size_t end = lexed.offsets[predicate.second] + (last.kind == TokenKind::Close ? 1 : last.text.size());
  return std::string(source.substr(lexed.offsets[predicate.first], end - lexed.offsets[predicate.first]));
}

// The order is kept as given, so a row's text also checks that the outermost predicate comes
// first: `unix & windows` for `cfg_attr(unix, cfg(windows))`.
std::string predicates_text(std::string_view source, const LexedSource& lexed,
                            const std::vector<PredicateTokens>& predicates) {
  std::string text;
  for (const PredicateTokens& predicate : predicates) {
    text += (text.empty() ? "" : " & ") + source_text(source, lexed, predicate);
  }
  return text;
}

// The tokens' kinds, texts, spacing and delimiters, one a line.
std::string dump(TokenSlice tokens) {
  // Spans are left out on purpose: the expected text is lexed on its own, and its tokens stand at
  // other positions than those taken from the source. Spacing is kept, so `->` written as `- >`
  // would not compare equal.
  std::string out;
  for (const Token& token : tokens) {
    out +=
        std::string(as_view(kind_name(token.kind))) + " " +
        std::string(as_view(token.is_delimiter() ? delimiter_name(token.delimiter) : token.text));
    if (token.kind == TokenKind::Punct) out += token.spacing == Spacing::Joint ? " joint" : " alone";
    out += "\n";
  }
  return out;
}

// Written by hand, so each field has to match to the character, except that spaces in `input`
// matter only where they change the tokens or their spacing.
struct InputCase {
  std::string_view source;
  /// What the derive sees, as Rust text.
  std::string_view input;
  /// The predicates the type stands under, ` & ` between two.
  std::string_view conditions;
  /// Each decision: its subject, `+` when it holds or `-`, its predicates.
  std::vector<std::string_view> decisions;
};

// The assertions that stop a row return from this helper, so the rows after it are not run; the
// trace names the source of the row that failed.
void check_inputs(const InputCase* cases, std::size_t count, bool assume_all) {
  for (std::size_t k = 0; k < count; ++k) {
    const InputCase& row = cases[k];
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    Arena arena;
    Context lexing(arena);
    const LexedSource lexed = lex(lexing, as_text(row.source));
    ASSERT_FALSE(lexing.failed());
    Configuration configuration = unix_with_feature_a(assume_all);
    const FileScan scan = scan_file(lexed.tokens, configuration, CrateNames{});
    // A row must hold exactly one type with a derive the scan knows, since only the first is
    // expanded.
    ASSERT_EQ(scan.types.size(), 1u);
    const DeriveInput input = derive_input(arena, lexed.tokens, scan.types[0], configuration);
    EXPECT_TRUE(input.errors.empty());
    Context expected_lexing(arena);
    const LexedSource expected = lex(expected_lexing, as_text(row.input));
    ASSERT_FALSE(expected_lexing.failed());
    // Compares content alone; the loop below then ties each token to its place in the file, which
    // equal text could not show when the same token occurs twice.
    EXPECT_EQ(dump(input.tokens), dump(expected.tokens));
    // Each token is the file's own, and its span its index.
    ASSERT_EQ(input.origin.size(), input.tokens.size());
    for (std::size_t at = 0; at < input.tokens.size(); ++at) {
      EXPECT_EQ(dump(input.tokens[at]), dump(lexed.tokens[input.origin[at]])) << "token " << at;
      EXPECT_EQ(input.tokens[at].span, Span::of_input(static_cast<std::uint32_t>(at)));
    }
    EXPECT_EQ(predicates_text(row.source, lexed, input.conditions), row.conditions);
    std::vector<std::string> decisions;
    for (const CfgDecision& decision : input.decisions) {
      // Gives lines such as `Computed::Hidden - any()`. They are compared as a list, so the order
      // in which decisions are recorded is part of what is checked.
      decisions.push_back(decision.subject + (decision.holds ? " + " : " - ") +
                          predicates_text(row.source, lexed, decision.predicates));
    }
    EXPECT_EQ(decisions, std::vector<std::string>(row.decisions.begin(), row.decisions.end()));
  }
}

// Under this configuration `unix` and `feature = "a"` hold and `windows` does not. `any()` without
// operands is false and `all()` is true, so rows that use them do not depend on the options.
TEST(DeriveInput, IsTheTypeOnceCfgIsApplied) {
  const InputCase cases[] = {
      {"#[derive(FromPrimitive)] enum Computed { A = 1, #[cfg(any())] Hidden = 99, B }",
       "#[derive(FromPrimitive)] enum Computed { A = 1, B }",
       "",
       {"Computed::Hidden - any()"}},
      // A removed field takes its comma along.
      {"#[derive(Zero)] struct Pair(#[cfg(any())] u8, f64);",
       "#[derive(Zero)] struct Pair(f64);",
       "",
       {"Pair.0 - any()"}},
      {"#[derive(Zero)] struct Pair(f64, #[cfg(not(unix))] u8);",
       "#[derive(Zero)] struct Pair(f64, );",
       "",
       {"Pair.1 - not(unix)"}},
      // The type's own `cfg`s are consumed; a `cfg_attr` stands for the
      // attributes it applies, under the written attribute's brackets.
      {"#[derive(Zero)] #[cfg(unix)] #[cfg_attr(unix, zorv_traits = \"num\")] #[cfg_attr(windows, zorv_traits = "
       "\"win\")] struct M(f64);",
       "#[derive(Zero)] #[zorv_traits = \"num\"] struct M(f64);",
       "unix",
       {"zorv_traits = \"num\" + unix", "zorv_traits = \"win\" - windows"}},
      {"#[cfg_attr(unix, cfg_attr(all(), zorv_traits = \"num\"), doc = \"d\", cfg(feature = \"a\"))] #[derive(One)] "
       "struct M(f64);",
       "#[zorv_traits = \"num\"] #[doc = \"d\"] #[derive(One)] struct M(f64);",
       "unix & feature = \"a\"",
       {"zorv_traits = \"num\" + unix & all()"}},
      // What is kept keeps its `cfg`s, as the compiler's derive input does;
      // commas inside generic arguments are no field's end.
      {"#[derive(Unsigned)] struct S { #[cfg(unix)] a: Map<u8, u8>, #[cfg(windows)] b: u8, c: fn(u8, u8) -> u8 }",
       "#[derive(Unsigned)] struct S { #[cfg(unix)] a: Map<u8, u8>, c: fn(u8, u8) -> u8 }",
       "",
       {"S.a + unix", "S.b - windows"}},
      {"#[derive(Unsigned)] enum E { F(#[cfg(windows)] u8, u16), G { #[cfg_attr(unix, cfg(windows))] x: u8 }, "
       "#[cfg_attr(unix, cfg(unix))] H }",
       "#[derive(Unsigned)] enum E { F(u16), G { }, #[cfg(unix)] H }",
       "",
       {"E::F.0 - windows", "E::G.x - unix & windows", "E::H + unix & unix"}},
      {"#[derive(Unsigned)] struct S<#[cfg(windows)] T, 'a, #[cfg(unix)] const N: usize = 3, #[cfg(windows)] 'b>(f64) "
       "where T: Into<Vec<u8>>;",
       "#[derive(Unsigned)] struct S<'a, #[cfg(unix)] const N: usize = 3, >(f64) where T: Into<Vec<u8>>;",
       "",
       {"S<T> - windows", "S<N> + unix", "S<'b> - windows"}},
      {"#[derive(Unsigned)] pub(crate) union U { #[cfg(windows)] pub a: u8, b: f32 }",
       "#[derive(Unsigned)] pub(crate) union U { b: f32 }",
       "",
       {"U.a - windows"}},
      // What is no struct, enum or union goes to the parser as it is.
      {"#[derive(Zero)] fn f(#[cfg(windows)] a: u8) {}", "#[derive(Zero)] fn f(#[cfg(windows)] a: u8) {}", "", {}},
  };
  check_inputs(cases, std::size(cases), false);
}

// Here even `any()` and `not(unix)` count as holding, so the field stays and both decisions read
// `+`. The type's own `cfg(windows)` is still taken out and its `cfg_attr` still unfolded:
// assuming predicates changes the choices, not the form of the input.
TEST(DeriveInput, KeepsEverythingWhenEveryPredicateHolds) {
  const InputCase cases[] = {
      {"#[derive(Zero)] #[cfg(windows)] #[cfg_attr(not(unix), zorv_traits = \"n\")] struct Pair(#[cfg(any())] u8, "
       "f64);",
       "#[derive(Zero)] #[zorv_traits = \"n\"] struct Pair(#[cfg(any())] u8, f64);",
       "windows",
       {"zorv_traits = \"n\" + not(unix)", "Pair.0 + any()"}},
  };
  check_inputs(cases, std::size(cases), true);
}

// Each element's errors are added whether or not the element is kept, and reading goes on after
// the first, so both arrive in source order.
TEST(DeriveInput, ReportsMalformedPredicatesInsideTheType) {
  const std::string_view source = "#[derive(Zero)] enum E { #[cfg(foo(x))] A, #[cfg_attr(unix)] B }";
  Arena arena;
  Context lexing(arena);
  const LexedSource lexed = lex(lexing, as_text(source));
  Configuration configuration([] { return CfgOptions(); }, false);
  const FileScan scan = scan_file(lexed.tokens, configuration, CrateNames{});
  ASSERT_EQ(scan.types.size(), 1u);
  const DeriveInput input = derive_input(arena, lexed.tokens, scan.types[0], configuration);
  ASSERT_EQ(input.errors.size(), 2u);
  // Offset 31 is the `foo` inside the first `cfg`, the operator itself rather than the attribute's
  // start.
  EXPECT_EQ(lexed.offsets[input.errors[0].token], 31u);
  EXPECT_EQ(input.errors[0].message, "unknown cfg operator `foo`; expected `all`, `any` or `not`");
  // Offset 58 is the `)` right after `unix`, the token found where the comma was expected.
  EXPECT_EQ(lexed.offsets[input.errors[1].token], 58u);
  EXPECT_EQ(input.errors[1].message, "expected `,` after the predicate of `cfg_attr`, found `)`");
}

}  // namespace
}  // namespace zorv::viewer
