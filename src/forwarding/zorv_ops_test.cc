/*
 * Runs the operators derive over several spellings of one newtype and expects the same five impls
 * each time. The expected text starts directly with the first impl, so a scoping wrapper around
 * the output would fail the comparison. It also fixes the order of the impls: Add, Sub, Mul, Div,
 * Rem.
 */
#include "forwarding/zorv_ops.h"

#include <gtest/gtest.h>

#include "expand.h"
#include "testing/expansions.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::Expansion;
using testing::expansion_of;
using testing::expected_tokens;
using testing::input_tokens;
using testing::same_tokens;

// `«...»` marks tokens copied from the input.
constexpr const char* kMetersOperators =
    "impl ::core::ops::Add for «Meters» { type Output = Self; "
    "#[inline] fn add(self, other: Self) -> Self { «Meters»(<«f64» as ::core::ops::Add>::add(self.0, other.0)) } } "
    "impl ::core::ops::Sub for «Meters» { type Output = Self; "
    "#[inline] fn sub(self, other: Self) -> Self { «Meters»(<«f64» as ::core::ops::Sub>::sub(self.0, other.0)) } } "
    "impl ::core::ops::Mul for «Meters» { type Output = Self; "
    "#[inline] fn mul(self, other: Self) -> Self { «Meters»(<«f64» as ::core::ops::Mul>::mul(self.0, other.0)) } } "
    "impl ::core::ops::Div for «Meters» { type Output = Self; "
    "#[inline] fn div(self, other: Self) -> Self { «Meters»(<«f64» as ::core::ops::Div>::div(self.0, other.0)) } } "
    "impl ::core::ops::Rem for «Meters» { type Output = Self; "
    "#[inline] fn rem(self, other: Self) -> Self { «Meters»(<«f64» as ::core::ops::Rem>::rem(self.0, other.0)) } }";

// The malformed attribute `= 5` is the telling row: a derive that read the type's attributes
// through `ZorvTraits::read` would refuse it.
TEST(ZorvOpsTest, FiveBareImplsThatNeverReadTheAttributes) {
  const char* inputs[] = {
      "struct Meters(f64);",
      // Another derive on the type may declare `zorv_traits`; this one
      // ignores it, even when it is malformed.
      "#[zorv_traits = \"some_other_ident\"] struct Meters(f64);",
      "#[zorv_traits = 5] struct Meters(pub f64,);",
      // Other attributes, generic parameters and the where-clause are not
      // copied either.
      "#[derive(Clone)] pub struct Meters<T>(f64) where T: Copy;",
  };
  for (const char* text : inputs) {
    const TokenStream input = input_tokens(text);
    const Expansion expansion = expansion_of(Derive::ZorvOps, input);
    ASSERT_FALSE(expansion.refused()) << text << ": " << expansion.refusal;
    // The expected tokens are built anew for each input because the marked ones sit at different
    // places: `Meters` is token 1 in the first input but token 7 in the second, behind the six
    // tokens of the attribute.
    EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(kMetersOperators, input))) << text;
  }
}

}  // namespace
}  // namespace zorv
