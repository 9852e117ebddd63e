/*
 * Compares the tokens that the `ToPrimitive` derive produces with Rust text written out by hand.
 * The expected text is turned into tokens together with the input, since the marked names must
 * match tokens copied from it. Enum expansions are compared whole. The newtype's expansion is
 * longer, so it is checked in parts: the impl's frame, a single method, and the list of method
 * names in order. The last test repeats both forms with an explicit trait path.
 */
#include "conversions/to_primitive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand.h"
#include "testing/expansions.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expand_accepted;
using testing::Expansion;
using testing::expected_tokens;
using testing::impl_frame;
using testing::inline_method;
using testing::kPathLiteral;
using testing::kWrapperStart;
using testing::method_names;
using testing::with_path_span;
using testing::input_tokens;
using testing::same_tokens;

// The `to_u64` of every enum, which only reinterprets `to_i64`.
constexpr const char* kEnumToU64 =
    "#[inline] fn to_u64(&self) -> ::core::option::Option<u64> { self.to_i64().map(|x| x as u64) } ";

// `expected` is a `std::string` because each row joins the shared wrapper start and `kEnumToU64`
// to its own text at run time.
struct ExpansionCase {
  const char* input;
  std::string expected;  // `«...»` marks tokens copied from the input
};

// Each expected text ends in `} };`: the first brace closes the impl, the second closes what the
// wrapper opened. In the last row `Plus = 1 << 4` still gives a plain `as i64` arm, which shows
// that a discriminant expression stays out of the output.
TEST(ToPrimitiveTest, ExpandsEnumsTokenByToken) {
  const ExpansionCase cases[] = {
      // Implicit and explicit discriminants give arms of one form; the
      // values reach the output only through the casts.
      {"enum Color { Red, Blue, Green = 42 }",
       std::string(kWrapperStart) +
           "impl _zorv_traits::ToPrimitive for «Color» { "
           "#[inline] #[allow(trivial_numeric_casts)] fn to_i64(&self) -> ::core::option::Option<i64> { "
           "::core::option::Option::Some(match *self { "
           "«Color»::«Red» => «Color»::«Red» as i64, "
           "«Color»::«Blue» => «Color»::«Blue» as i64, "
           "«Color»::«Green» => «Color»::«Green» as i64, "
           "}) } " +
           kEnumToU64 + "} };"},
      {"enum Empty {}",
       std::string(kWrapperStart) +
           "impl _zorv_traits::ToPrimitive for «Empty» { "
           "#[inline] #[allow(trivial_numeric_casts)] fn to_i64(&self) -> ::core::option::Option<i64> { "
           "match *self {} } " +
           kEnumToU64 + "} };"},
      // Generics, visibility, `repr` and variant attributes are not copied.
      {"#[repr(i8)] pub enum Sign<T> where T: Copy { #[doc = \"x\"] Minus = -1, Plus = 1 << 4 }",
       std::string(kWrapperStart) +
           "impl _zorv_traits::ToPrimitive for «Sign» { "
           "#[inline] #[allow(trivial_numeric_casts)] fn to_i64(&self) -> ::core::option::Option<i64> { "
           "::core::option::Option::Some(match *self { "
           "«Sign»::«Minus» => «Sign»::«Minus» as i64, "
           "«Sign»::«Plus» => «Sign»::«Plus» as i64, "
           "}) } " +
           kEnumToU64 + "} };"},
  };
  for (const ExpansionCase& row : cases) {
    const TokenStream input = input_tokens(row.input);
    const Expansion expansion = expand_accepted(Derive::ToPrimitive, input);
    EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(row.expected, input))) << row.input;
  }
}

TEST(ToPrimitiveTest, ForwardsEveryConversionOfANewtypeInTraitOrder) {
  const TokenStream input = input_tokens("struct Meters(f64);");
  const Expansion expansion = expand_accepted(Derive::ToPrimitive, input);
  // The expected impl has an empty body, so this covers only the wrapper and the header; the
  // checks below look at the methods.
  EXPECT_TRUE(same_tokens(
      impl_frame(expansion.tokens),
      expected_tokens(std::string(kWrapperStart) + "impl _zorv_traits::ToPrimitive for «Meters» {} };", input)));
  // One method can stand for the others in form, because they all come from the same template and
  // differ only in the method's name and the primitive.
  EXPECT_TRUE(same_tokens(
      inline_method(expansion.tokens, "to_i32"),
      expected_tokens("#[inline] fn to_i32(&self) -> ::core::option::Option<i32> { "
                      "<«f64» as _zorv_traits::ToPrimitive>::to_i32(&self.0) }",
                      input)));
  // The list is spelled out instead of being read from `kPrimitives`, so a dropped or reordered
  // row in that table makes this test fail.
  const std::vector<std::string> in_trait_order = {
      "to_i64",   "to_u64", "to_isize", "to_i8",  "to_i16",  "to_i32", "to_i128",
      "to_usize", "to_u8",  "to_u16",   "to_u32", "to_u128", "to_f32", "to_f64",
  };
  EXPECT_EQ(method_names(expansion.tokens), in_trait_order);
}

TEST(ToPrimitiveTest, AnExplicitPathNamesTheTraitCrateEverywhereWithoutAWrapper) {
  // With a path given, the expected text starts directly at `impl` and ends with the impl's own
  // brace: neither `kWrapperStart` nor the closing `};` appears.
  const TokenStream enum_input =
      input_tokens("#[zorv_traits = \"some_other_ident\"] enum Color { Red, Blue, Green = 42 }");
  // The span check at the end of the test relies on this index, so a `kPathLiteral` that points at
  // another token stops the test here.
  ASSERT_EQ(enum_input[kPathLiteral].text, "\"some_other_ident\"");
  EXPECT_TRUE(same_tokens(
      expand_accepted(Derive::ToPrimitive, enum_input).tokens,
      with_path_span(
          expected_tokens(
              "impl some_other_ident::ToPrimitive for «Color» { "
              "#[inline] #[allow(trivial_numeric_casts)] fn to_i64(&self) -> ::core::option::Option<i64> { "
              "::core::option::Option::Some(match *self { "
              "«Color»::«Red» => «Color»::«Red» as i64, "
              "«Color»::«Blue» => «Color»::«Blue» as i64, "
              "«Color»::«Green» => «Color»::«Green» as i64, "
              "}) } " +
                  std::string(kEnumToU64) + "}",
              enum_input),
          "some_other_ident", enum_input)));

  const TokenStream newtype_input = input_tokens("#[zorv_traits = \"some_other_ident\"] struct Meters(f64);");
  const Expansion newtype = expand_accepted(Derive::ToPrimitive, newtype_input);
  EXPECT_TRUE(same_tokens(
      impl_frame(newtype.tokens),
      with_path_span(expected_tokens("impl some_other_ident::ToPrimitive for «Meters» {}", newtype_input),
                     "some_other_ident", newtype_input)));
  EXPECT_TRUE(same_tokens(
      inline_method(newtype.tokens, "to_u128"),
      with_path_span(expected_tokens("#[inline] fn to_u128(&self) -> ::core::option::Option<u128> { "
                                     "<«f64» as some_other_ident::ToPrimitive>::to_u128(&self.0) }",
                                     newtype_input),
                     "some_other_ident", newtype_input)));
  // The header and each of the 14 calls name the path, at the literal's span.
  std::vector<Span> paths;
  for (const Token& token : newtype.tokens.slice()) {
    // The default path's name must be gone from every token, not just from the method sampled
    // above.
    EXPECT_FALSE(token.is_ident("_zorv_traits"));
    if (token.is_ident("some_other_ident")) paths.push_back(token.span);
  }
  // Comparing whole vectors checks the count and the spans together: 1 header and 14 calls make 15
  // equal spans.
  EXPECT_EQ(paths, std::vector<Span>(15, Span::of_input(kPathLiteral)));
}

}  // namespace
}  // namespace zorv
