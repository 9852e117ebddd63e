#include "forwarding/float.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "expand.h"
#include "testing/expansions.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::Expansion;
using testing::expansion_of;
using testing::expected_tokens;
using testing::input_tokens;
using testing::rust_text;
using testing::same_tokens;
using testing::with_path_span;

struct Method {
  std::string name;
  TokenSlice tokens;  // `#[inline]` to the close of the body
};

// The output with the impl's body left empty, and the body method by method.
struct SplitImpl {
  TokenStream frame{testing::test_arena()};
  std::vector<Method> methods;
};

// Splits at the impl's body, the first brace group after `impl`. Fails the
// test when the body holds anything but methods.
SplitImpl split_impl(const TokenStream& out) {
  SplitImpl split;
  std::size_t open = 0;
  while (open < out.size() && !out[open].is_ident("impl")) ++open;
  while (open < out.size() && !out[open].is_open(Delimiter::Brace)) ++open;
  if (open == out.size()) {
    ADD_FAILURE() << "no impl body in " << rust_text(out);
    return split;
  }
  const std::size_t close = out[open].partner;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i <= open || i >= close) split.frame.push(out[i]);
  }
  for (std::size_t at = open + 1; at < close;) {
    // `#`, `[inline]`, `fn`, the name, and groups up to the brace-delimited body.
    if (!out[at].is_punct('#') || !out[at + 1].is_open(Delimiter::Bracket) ||
        !out[out[at + 1].partner + 1].is_ident("fn")) {
      ADD_FAILURE() << "not a method at token " << at << " of " << rust_text(out);
      return split;
    }
    const std::size_t name = out[at + 1].partner + 2;
    std::size_t body = name + 1;
    while (!out[body].is_open(Delimiter::Brace)) {
      body = out[body].kind == TokenKind::Open ? out[body].partner + 1 : body + 1;
    }
    const std::size_t end = out[body].partner + 1;
    split.methods.push_back({testing::str(out[name].text), out.slice(at, end - at)});
    at = end;
  }
  return split;
}

struct PathCase {
  const char* input;
  const char* path;
  const char* frame;  // the expected output around an empty body
};

// With the default path the impl comes inside the wrapper; an explicit one
// comes bare and takes the span of the attribute's string literal.
const PathCase kPathCases[] = {
    {"struct Meters(f64);", "_zorv_traits",
     "#[allow(non_upper_case_globals, unused_qualifications)] const _: () = { "
     "#[allow(clippy::useless_attribute)] #[allow(rust_2018_idioms)] "
     "extern crate zorv_traits as _zorv_traits; "
     "impl _zorv_traits::Float for «Meters» {} };"},
    {"#[zorv_traits = \"some_other_ident\"] struct Meters(f64);", "some_other_ident",
     "impl some_other_ident::Float for «Meters» {}"},
};

// `expected_tokens` with `$Path` spelled as the row's path, spanned as the
// derive must span it: the default path at the call site, an explicit one at
// its literal.
TokenStream expected_for(const PathCase& row, std::string text, const TokenStream& input) {
  for (std::size_t at = text.find("$Path"); at != std::string::npos; at = text.find("$Path", at)) {
    text.replace(at, 5, row.path);
  }
  TokenStream expected = expected_tokens(text, input);
  if (std::string_view(row.path) == "_zorv_traits") return expected;
  return with_path_span(expected, row.path, input);
}

TEST(FloatTest, OneImplOfMethodsOnlyWrappedUnlessThePathIsExplicit) {
  for (const PathCase& row : kPathCases) {
    const TokenStream input = input_tokens(row.input);
    const Expansion expansion = expansion_of(Derive::Float, input);
    ASSERT_FALSE(expansion.refused()) << row.input << ": " << expansion.refusal;
    const SplitImpl split = split_impl(expansion.tokens);
    EXPECT_TRUE(same_tokens(split.frame, expected_for(row, row.frame, input))) << row.input;
  }
}

struct MethodCase {
  std::string_view name;
  const char* expected;  // `«...»` marks tokens copied from the input
};

TEST(FloatTest, SpellsEveryShapeExactly) {
  const MethodCase cases[] = {
      {"nan", "#[inline] fn nan() -> Self { «Meters»(<«f64» as $Path::Float>::nan()) }"},
      {"epsilon", "#[inline] fn epsilon() -> Self { «Meters»(<«f64» as $Path::Float>::epsilon()) }"},
      {"to_radians",
       "#[inline] fn to_radians(self) -> Self { «Meters»(<«f64» as $Path::Float>::to_radians(self.0)) }"},
      {"is_nan", "#[inline] fn is_nan(self) -> bool { <«f64» as $Path::Float>::is_nan(self.0) }"},
      {"classify",
       "#[inline] fn classify(self) -> ::core::num::FpCategory { <«f64» as $Path::Float>::classify(self.0) }"},
      {"integer_decode",
       "#[inline] fn integer_decode(self) -> (u64, i16, i8) { "
       "<«f64» as $Path::Float>::integer_decode(self.0) }"},
      {"powf",
       "#[inline] fn powf(self, n: Self) -> Self { «Meters»(<«f64» as $Path::Float>::powf(self.0, n.0)) }"},
      {"log",
       "#[inline] fn log(self, base: Self) -> Self { «Meters»(<«f64» as $Path::Float>::log(self.0, base.0)) }"},
      {"atan2",
       "#[inline] fn atan2(self, other: Self) -> Self { "
       "«Meters»(<«f64» as $Path::Float>::atan2(self.0, other.0)) }"},
      {"mul_add",
       "#[inline] fn mul_add(self, a: Self, b: Self) -> Self { "
       "«Meters»(<«f64» as $Path::Float>::mul_add(self.0, a.0, b.0)) }"},
      {"powi", "#[inline] fn powi(self, n: i32) -> Self { «Meters»(<«f64» as $Path::Float>::powi(self.0, n)) }"},
      {"sin_cos",
       "#[inline] fn sin_cos(self) -> (Self, Self) { "
       "let (x, y) = <«f64» as $Path::Float>::sin_cos(self.0); («Meters»(x), «Meters»(y)) }"},
  };
  for (const PathCase& path : kPathCases) {
    const TokenStream input = input_tokens(path.input);
    const Expansion expansion = expansion_of(Derive::Float, input);
    ASSERT_FALSE(expansion.refused()) << path.input << ": " << expansion.refusal;
    const SplitImpl split = split_impl(expansion.tokens);
    for (const MethodCase& row : cases) {
      const auto method = std::find_if(split.methods.begin(), split.methods.end(),
                                       [&](const Method& m) { return m.name == row.name; });
      ASSERT_NE(method, split.methods.end()) << row.name;
      EXPECT_TRUE(same_tokens(method->tokens, expected_for(path, row.expected, input)))
          << path.input << ": " << row.name;
    }
  }
}

TEST(FloatTest, ListsTheMethodsInTheOrderOfTheTrait) {
  const std::string_view expected[] = {
      "nan", "infinity", "neg_infinity", "neg_zero", "min_value", "min_positive_value", "max_value",
      "is_nan", "is_infinite", "is_finite", "is_normal", "classify", "floor", "ceil", "round", "trunc",
      "fract", "abs", "signum", "is_sign_positive", "is_sign_negative", "mul_add", "recip", "powi",
      "powf", "sqrt", "exp", "exp2", "ln", "log", "log2", "log10", "max", "min", "abs_sub", "cbrt",
      "hypot", "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "sin_cos", "exp_m1", "ln_1p",
      "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "integer_decode", "epsilon", "to_degrees",
      "to_radians",
  };
  const Expansion expansion = expansion_of(Derive::Float, input_tokens("struct Meters(f64);"));
  ASSERT_FALSE(expansion.refused()) << expansion.refusal;
  const SplitImpl split = split_impl(expansion.tokens);
  std::vector<std::string> names;
  for (const Method& method : split.methods) names.push_back(method.name);
  EXPECT_EQ(names, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

// Occurrences of `sequence` in `tokens`, spans included.
int occurrences(TokenSlice tokens, TokenSlice sequence) {
  int count = 0;
  for (std::size_t at = 0; at + sequence.size() <= tokens.size(); ++at) {
    count += std::equal(sequence.begin(), sequence.end(), tokens.begin() + at, [](const Token& a, const Token& b) {
      return a.kind == b.kind && a.text == b.text && a.spacing == b.spacing && a.delimiter == b.delimiter &&
             a.span == b.span;
    });
  }
  return count;
}

struct CountCase {
  const char* input;
  const char* inner;  // the inner type as it stands in the input
};

TEST(FloatTest, UsesEachPlaceholderAsOftenAsTheMethodsNeed) {
  const CountCase cases[] = {
      {"struct Meters(f64);", "«f64»"},
      // A field type of several tokens is copied whole at every use; the
      // field's visibility is not part of it.
      {"struct Meters(pub Wrapping<f64>);", "«Wrapping<f64>»"},
  };
  for (const CountCase& row : cases) {
    const TokenStream input = input_tokens(row.input);
    const Expansion expansion = expansion_of(Derive::Float, input);
    ASSERT_FALSE(expansion.refused()) << row.input << ": " << expansion.refusal;
    const TokenStream path = expected_tokens("_zorv_traits", input);
    const TokenStream name = expected_tokens("«Meters»", input);
    const TokenStream inner = expected_tokens(row.inner, input);
    const TokenStream inline_attribute = expected_tokens("#[inline]", input);
    // The wrapper declares the path once; the impl names it in its header
    // and in each method's call.
    EXPECT_EQ(occurrences(expansion.tokens, path), 1 + 58) << row.input;
    EXPECT_EQ(occurrences(expansion.tokens, inner), 57) << row.input;
    // The header, 48 results put back, and both halves of `sin_cos`.
    EXPECT_EQ(occurrences(expansion.tokens, name), 51) << row.input;
    EXPECT_EQ(occurrences(expansion.tokens, inline_attribute), 57) << row.input;
  }
}

}  // namespace
}  // namespace zorv
