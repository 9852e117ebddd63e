/*
 * Expands the derive on a one-field tuple struct and compares the complete output, wrapper
 * included, with the expected tokens.
 */
#include "forwarding/zorv_cast.h"

#include <gtest/gtest.h>

#include <string>

#include "expand.h"
#include "testing/expansions.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expected_tokens;
using testing::kWrapperStart;
using testing::input_tokens;
using testing::same_tokens;

TEST(ZorvCastTest, ForwardsFromToTheInnerTypeInsideTheWrapper) {
  const TokenStream input = input_tokens("struct Meters(u32);");
  const Expansion expansion = expand(Derive::ZorvCast, input);
  // The message is dereferenced only when the assertion fails, so an absent refusal is not read.
  ASSERT_FALSE(expansion.refusal) << *expansion.refusal;
  // `«...»` marks tokens copied from the input.
  const std::string expected =
      std::string(kWrapperStart) +
      "impl _zorv_traits::ZorvCast for «Meters» { "
      "#[inline] fn from<T: _zorv_traits::ToPrimitive>(n: T) -> ::core::option::Option<Self> { "
      "<«u32» as _zorv_traits::ZorvCast>::from(n).map(«Meters») } } };";
  // The closing `} } };` ends the function, the impl and then the wrapper's constant.
  EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(expected, input)));
}

}  // namespace
}  // namespace zorv
