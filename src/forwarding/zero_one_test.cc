/*
 * Tests the `Zero` and `One` derives from source text to output tokens. Some tests compare the
 * whole expansion with an expected text; others count chosen identifiers and check their spans,
 * since a token can be spelled right and still point at the wrong place in the input.
 */
#include "forwarding/zero_one.h"

#include <gtest/gtest.h>

#include <string>

#include "expand.h"
#include "testing/expansions.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::Expansion;
using testing::expansion_of;
using testing::expected_tokens;
using testing::kWrapperStart;
using testing::input_tokens;
using testing::rust_text;
using testing::same_tokens;
using testing::with_path_span;

struct ExpansionCase {
  Derive derive;
  const char* input;
  // Held as a `std::string` because each row joins the wrapper start and the impl text at run
  // time.
  std::string expected;  // `«...»` marks tokens copied from the input
};

TEST(ZeroOneTest, ExpandsTupleNewtypesTokenByToken) {
  const ExpansionCase cases[] = {
      {Derive::Zero, "struct Meters(f64);",
       std::string(kWrapperStart) +
           "impl _zorv_traits::Zero for «Meters» { "
           "#[inline] fn zero() -> Self { «Meters»(<«f64» as _zorv_traits::Zero>::zero()) } "
           "#[inline] fn is_zero(&self) -> bool { <«f64» as _zorv_traits::Zero>::is_zero(&self.0) } "
           "} };"},
      {Derive::One, "struct Meters(f64);",
       std::string(kWrapperStart) +
           "impl _zorv_traits::One for «Meters» { "
           "#[inline] fn one() -> Self { «Meters»(<«f64» as _zorv_traits::One>::one()) } "
           "#[inline] fn is_one(&self) -> bool { <«f64» as _zorv_traits::One>::is_one(&self.0) } "
           "} };"},
      // The field's visibility and a trailing comma are not part of the type.
      {Derive::Zero, "pub struct Meters(pub f64,);",
       std::string(kWrapperStart) +
           "impl _zorv_traits::Zero for «Meters» { "
           "#[inline] fn zero() -> Self { «Meters»(<«f64» as _zorv_traits::Zero>::zero()) } "
           "#[inline] fn is_zero(&self) -> bool { <«f64» as _zorv_traits::Zero>::is_zero(&self.0) } "
           "} };"},
      // A type with generic arguments is copied token for token.
      {Derive::One, "struct Counter(Wrapping<u8>);",
       std::string(kWrapperStart) +
           "impl _zorv_traits::One for «Counter» { "
           "#[inline] fn one() -> Self { «Counter»(<«Wrapping<u8>» as _zorv_traits::One>::one()) } "
           "#[inline] fn is_one(&self) -> bool { <«Wrapping<u8>» as _zorv_traits::One>::is_one(&self.0) } "
           "} };"},
  };
  for (const ExpansionCase& row : cases) {
    const TokenStream input = input_tokens(row.input);
    const Expansion expansion = expansion_of(row.derive, input);
    ASSERT_FALSE(expansion.refused()) << row.input << ": " << expansion.refusal;
    // The row's input is needed again here, to relate the marked tokens to the ones they were
    // copied from.
    EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(row.expected, input))) << row.input;
  }
}

TEST(ZeroOneTest, AnExplicitPathReplacesEveryPathAndDropsTheWrapper) {
  const TokenStream input = input_tokens("#[zorv_traits = \"some_other_ident\"] struct Meters(f64);");
  const Expansion expansion = expansion_of(Derive::One, input);
  ASSERT_FALSE(expansion.refused()) << expansion.refusal;
  // The path takes the span of the string literal, token 4 of the input.
  const std::string path = "some_other_ident";
  // Guards the index used below. An opening delimiter counts as one token, so `#`, `[`,
  // `zorv_traits` and `=` are tokens 0 to 3 and the literal is 4.
  ASSERT_EQ(input[4].text, "\"some_other_ident\"");
  const TokenStream expected = with_path_span(
      expected_tokens("impl some_other_ident::One for «Meters» { "
                      "#[inline] fn one() -> Self { «Meters»(<«f64» as some_other_ident::One>::one()) } "
                      "#[inline] fn is_one(&self) -> bool { <«f64» as some_other_ident::One>::is_one(&self.0) } }",
                      input),
      path, input);
  // Walks the expected stream, not the output, to confirm that the path tokens were given the
  // literal's span before the final comparison relies on it.
  int paths = 0;
  for (const Token& token : expected.slice()) {
    if (token.is_ident(testing::text_of(path))) {
      EXPECT_EQ(token.span, Span::of_input(4));
      ++paths;
    }
  }
  // One in the impl header and one in the call of each of the two methods. Without this count the
  // loop would also pass if it matched nothing.
  EXPECT_EQ(paths, 3);
  EXPECT_TRUE(same_tokens(expansion.tokens, expected));
}

TEST(ZeroOneTest, CopiesNeitherGenericsNorTheWhereClauseNorOtherAttributes) {
  const TokenStream input = input_tokens("#[derive(Clone)] struct Meters<T>(T) where T: Copy;");
  const Expansion expansion = expansion_of(Derive::Zero, input);
  ASSERT_FALSE(expansion.refused());
  const std::string text = rust_text(expansion.tokens);
  // `rust_text` puts spaces around `::`, so the searched text must too. `Meters {` with nothing
  // between shows that `<T>` was left out.
  EXPECT_NE(text.find("impl _zorv_traits :: Zero for Meters {"), std::string::npos) << text;
  EXPECT_EQ(text.find("where"), std::string::npos) << text;
  EXPECT_EQ(text.find("derive"), std::string::npos) << text;
  // Every `T` is the field's type, token 13 of the input.
  ASSERT_TRUE(input[13].is_ident("T"));
  // The parameter at token 10 and the one in the where clause at token 16 are spelled `T` as well,
  // so only the span tells which was copied. The two uses are the calls in `zero` and `is_zero`.
  int uses = 0;
  for (const Token& token : expansion.tokens.slice()) {
    if (token.is_ident("T")) {
      EXPECT_EQ(token.span, Span::of_input(13));
      ++uses;
    }
  }
  EXPECT_EQ(uses, 2);
}

// Each derive is expanded separately, so neither output may count on the other's `extern crate`.
// The wrapper is a `const _`, which Rust allows more than once in a module, so both can stand side
// by side.
TEST(ZeroOneTest, EachDeriveWrapsItsOwnOutput) {
  const TokenStream input = input_tokens("struct Meters(f64);");
  for (Derive derive : {Derive::Zero, Derive::One}) {
    const Expansion expansion = expansion_of(derive, input);
    ASSERT_FALSE(expansion.refused());
    int externs = 0;
    // `is_ident` adds 1 for a match and 0 otherwise.
    for (const Token& token : expansion.tokens.slice()) externs += token.is_ident("extern");
    EXPECT_EQ(externs, 1);
  }
}

}  // namespace
}  // namespace zorv
