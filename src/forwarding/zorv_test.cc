/*
 * Expands the derive on a one-field tuple struct and compares the complete output, wrapper
 * included, with the expected tokens.
 */
#include "forwarding/zorv.h"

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

TEST(ZorvTest, ForwardsTheErrorTypeThenRadixParsingInsideTheWrapper) {
  const TokenStream input = input_tokens("struct Meters(i32);");
  const Expansion expansion = expand(Derive::Zorv, input);
  // A refusal ends the test here, with its message in the report; the dereference runs only in
  // that case.
  ASSERT_FALSE(expansion.refusal) << *expansion.refusal;
  // `«...»` marks tokens copied from the input.
  const std::string expected =
      std::string(kWrapperStart) +
      "impl _zorv_traits::Zorv for «Meters» { "
      "type FromStrRadixErr = <«i32» as _zorv_traits::Zorv>::FromStrRadixErr; "
      "#[inline] fn from_str_radix(s: &str, radix: u32) "
      "-> ::core::result::Result<Self, Self::FromStrRadixErr> { "
      "<«i32» as _zorv_traits::Zorv>::from_str_radix(s, radix).map(«Meters») } } };";
  // The error type is spelled through the inner type's own impl, so the generated impl names no
  // concrete error type.
  EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(expected, input)));
}

}  // namespace
}  // namespace zorv
