// The expansions of the forwarding derives whose whole impl is one template
// (Signed, Unsigned, Zorv, ZorvCast), with the default path; with an explicit
// path they are in explicit_path_test.cc.
#include "forwarding/signed.h"
#include "forwarding/zorv.h"
#include "forwarding/zorv_cast.h"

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
using testing::same_tokens;

struct ExpansionCase {
  Derive derive;
  const char* input;
  std::string expected;  // `«...»` marks tokens copied from the input
};

TEST(ForwardingTest, ExpandsEachDeriveInsideTheWrapperTokenByToken) {
  const std::string unsigned_marker =
      std::string(kWrapperStart) + "impl _zorv_traits::Unsigned for «Meters» {} };";
  const ExpansionCase cases[] = {
      // The five methods take the value by reference.
      {Derive::Signed, "struct Meters(f64);",
       std::string(kWrapperStart) +
           "impl _zorv_traits::Signed for «Meters» { "
           "#[inline] fn abs(&self) -> Self { «Meters»(<«f64» as _zorv_traits::Signed>::abs(&self.0)) } "
           "#[inline] fn abs_sub(&self, other: &Self) -> Self { "
           "«Meters»(<«f64» as _zorv_traits::Signed>::abs_sub(&self.0, &other.0)) } "
           "#[inline] fn signum(&self) -> Self { «Meters»(<«f64» as _zorv_traits::Signed>::signum(&self.0)) } "
           "#[inline] fn is_positive(&self) -> bool { <«f64» as _zorv_traits::Signed>::is_positive(&self.0) } "
           "#[inline] fn is_negative(&self) -> bool { <«f64» as _zorv_traits::Signed>::is_negative(&self.0) } "
           "} };"},
      // `Unsigned` marks every type definition with an empty impl.
      {Derive::Unsigned, "struct Meters(u32);", unsigned_marker},
      {Derive::Unsigned, "enum Meters { A, B }", unsigned_marker},
      {Derive::Unsigned, "struct Meters;", unsigned_marker},
      {Derive::Unsigned, "union Meters { v: u32, w: f32 }", unsigned_marker},
      // Shapes that every other forwarding derive refuses.
      {Derive::Unsigned, "struct Meters { v: u32 }", unsigned_marker},
      {Derive::Unsigned, "struct Meters(u32, u32);", unsigned_marker},
      {Derive::Unsigned, "struct Meters<T>(T);", unsigned_marker},
      // The error type comes before the radix parsing.
      {Derive::Zorv, "struct Meters(i32);",
       std::string(kWrapperStart) +
           "impl _zorv_traits::Zorv for «Meters» { "
           "type FromStrRadixErr = <«i32» as _zorv_traits::Zorv>::FromStrRadixErr; "
           "#[inline] fn from_str_radix(s: &str, radix: u32) "
           "-> ::core::result::Result<Self, Self::FromStrRadixErr> { "
           "<«i32» as _zorv_traits::Zorv>::from_str_radix(s, radix).map(«Meters») } } };"},
      {Derive::ZorvCast, "struct Meters(u32);",
       std::string(kWrapperStart) +
           "impl _zorv_traits::ZorvCast for «Meters» { "
           "#[inline] fn from<T: _zorv_traits::ToPrimitive>(n: T) -> ::core::option::Option<Self> { "
           "<«u32» as _zorv_traits::ZorvCast>::from(n).map(«Meters») } } };"},
  };
  for (const ExpansionCase& row : cases) {
    const TokenStream input = input_tokens(row.input);
    const Expansion expansion = expansion_of(row.derive, input);
    ASSERT_FALSE(expansion.refused()) << derive_name(row.derive) << " on " << row.input << ": "
                                    << expansion.refusal;
    EXPECT_TRUE(same_tokens(expansion.tokens, expected_tokens(row.expected, input)))
        << derive_name(row.derive) << " on " << row.input;
  }
}

}  // namespace
}  // namespace zorv
