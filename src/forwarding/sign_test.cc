/*
 * Checks the complete output of the `Signed` and `Unsigned` derives. Source text is tokenised,
 * passed to `expand` and compared token by token with an expected text that begins with the shared
 * wrapper start and closes the wrapper itself.
 */
#include "forwarding/sign.h"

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

TEST(SignedTest, ForwardsTheFiveMethodsByReferenceInsideTheWrapper) {
  const TokenStream input = input_tokens("struct Meters(f64);");
  const Expansion expansion = expand(Derive::Signed, input);
  // The streamed message is evaluated only when the assertion fails, so the refusal is
  // dereferenced only when there is one.
  ASSERT_FALSE(expansion.refusal) << *expansion.refusal;
  // `«...»` marks tokens copied from the input.
  const std::string expected =
      std::string(kWrapperStart) +
      "impl _zorv_traits::Signed for «Meters» { "
      "#[inline] fn abs(&self) -> Self { «Meters»(<«f64» as _zorv_traits::Signed>::abs(&self.0)) } "
      "#[inline] fn abs_sub(&self, other: &Self) -> Self { "
      "«Meters»(<«f64» as _zorv_traits::Signed>::abs_sub(&self.0, &other.0)) } "
      "#[inline] fn signum(&self) -> Self { «Meters»(<«f64» as _zorv_traits::Signed>::signum(&self.0)) } "
      "#[inline] fn is_positive(&self) -> bool { <«f64» as _zorv_traits::Signed>::is_positive(&self.0) } "
      "#[inline] fn is_negative(&self) -> bool { <«f64» as _zorv_traits::Signed>::is_negative(&self.0) } "
      "} };";
  EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(expected, input)));
}

TEST(UnsignedTest, MarksEveryTypeDefinitionWithAnEmptyImplInsideTheWrapper) {
  const char* inputs[] = {
      "struct Meters(u32);",
      "enum Meters { A, B }",
      "struct Meters;",
      "union Meters { v: u32, w: f32 }",
      // Shapes that every other forwarding derive refuses.
      "struct Meters { v: u32 }",
      "struct Meters(u32, u32);",
      "struct Meters<T>(T);",
  };
  // One text serves all rows because each input names its type `Meters`. The row with `<T>` also
  // shows that generics do not reach the impl header.
  const std::string expected = std::string(kWrapperStart) + "impl _zorv_traits::Unsigned for «Meters» {} };";
  for (const char* text : inputs) {
    // Tokenised anew for each row, since the marked `Meters` has to correspond to the token of
    // that row's input.
    const TokenStream input = input_tokens(text);
    const Expansion expansion = expand(Derive::Unsigned, input);
    ASSERT_FALSE(expansion.refusal) << text << ": " << *expansion.refusal;
    EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(expected, input))) << text;
  }
}

}  // namespace
}  // namespace zorv
