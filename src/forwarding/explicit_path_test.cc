// An explicit `zorv_traits` path, for every forwarding derive that reads it
// but `Float`, whose test covers its own.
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
using testing::with_path_span;

// A row holds a derive and its entire expansion; the input is the same for all rows and so is not
// part of it.
struct ExplicitPathCase {
  Derive derive;
  const char* expected;  // `«...»` marks tokens copied from the input
};

TEST(ExplicitPathTest, NamesThePathEverywhereWithTheLiteralsSpanAndNoWrapper) {
  // The rows put the path in different places: `ZorvCast` also has it in the bound on `T`, `Zorv`
  // in an associated type, and `Signed` in every method's call. `Unsigned` has no methods, so its
  // header is the only place.
  const ExplicitPathCase cases[] = {
      {Derive::ZorvCast,
       "impl some_other_ident::ZorvCast for «Meters» { "
       "#[inline] fn from<T: some_other_ident::ToPrimitive>(n: T) -> ::core::option::Option<Self> { "
       "<«f64» as some_other_ident::ZorvCast>::from(n).map(«Meters») } }"},
      {Derive::Zorv,
       "impl some_other_ident::Zorv for «Meters» { "
       "type FromStrRadixErr = <«f64» as some_other_ident::Zorv>::FromStrRadixErr; "
       "#[inline] fn from_str_radix(s: &str, radix: u32) "
       "-> ::core::result::Result<Self, Self::FromStrRadixErr> { "
       "<«f64» as some_other_ident::Zorv>::from_str_radix(s, radix).map(«Meters») } }"},
      {Derive::Signed,
       "impl some_other_ident::Signed for «Meters» { "
       "#[inline] fn abs(&self) -> Self { «Meters»(<«f64» as some_other_ident::Signed>::abs(&self.0)) } "
       "#[inline] fn abs_sub(&self, other: &Self) -> Self { "
       "«Meters»(<«f64» as some_other_ident::Signed>::abs_sub(&self.0, &other.0)) } "
       "#[inline] fn signum(&self) -> Self { «Meters»(<«f64» as some_other_ident::Signed>::signum(&self.0)) } "
       "#[inline] fn is_positive(&self) -> bool { <«f64» as some_other_ident::Signed>::is_positive(&self.0) } "
       "#[inline] fn is_negative(&self) -> bool { <«f64» as some_other_ident::Signed>::is_negative(&self.0) } "
       "}"},
      {Derive::Unsigned, "impl some_other_ident::Unsigned for «Meters» {}"},
  };
  // The expected texts take their marked `Meters` and `f64` from this same stream, so it has to be
  // the one that is expanded.
  const TokenStream input = input_tokens("#[zorv_traits = \"some_other_ident\"] struct Meters(f64);");
  for (const ExplicitPathCase& row : cases) {
    const Expansion expansion = expansion_of(row.derive, input);
    // The tokens of a refused expansion are to be dropped, so comparing them would say nothing;
    // the assertion ends the test and prints the refusal instead.
    ASSERT_FALSE(expansion.refused()) << row.expected << ": " << expansion.refusal;
    // The path takes the span of the attribute's string literal.
    EXPECT_TRUE(same_tokens(expansion.tokens,
                            with_path_span(expected_tokens(row.expected, input), "some_other_ident", input)))
        << row.expected;
  }
}

}  // namespace
}  // namespace zorv
