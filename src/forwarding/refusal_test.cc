// The refusals of the forwarding derives, and which message wins when an
// input is wrong in two ways.
#include <gtest/gtest.h>

#include "expand.h"
#include "testing/expansions.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::Expansion;
using testing::expansion_of;
using testing::input_tokens;

// Compared as whole strings below, so rewording a refusal means changing it here as well.
constexpr const char* kNewtypes = "This trait can only be derived for newtypes";
constexpr const char* kNamed =
    "zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a "
    "tuple-style newtype, or submit a PR!";
constexpr const char* kNotAStr = "#[zorv_traits] attribute value must be a str";

struct RefusalCase {
  const char* input;
  const char* message;
};

// The last two rows are wrong twice, in shape and in attribute value, and expect the shape's
// message, which pins the order of the two checks. `Unsigned` is not in the list because it does
// not look at the shape.
TEST(ForwardingRefusalTest, NewtypeOnlyDerivesRefuseEveryOtherShapeBeforeReadingTheAttribute) {
  // A struct with exactly one named field counts as a newtype of an unhandled style and gets its
  // own message. With no field or two, as in `{ v: f64, w: f64 }`, it is no newtype at all, and
  // neither is a union with one field.
  const RefusalCase cases[] = {
      {"enum Meters { A }", kNewtypes},
      {"struct Meters;", kNewtypes},
      {"struct Meters();", kNewtypes},
      {"struct Meters(f64, f64);", kNewtypes},
      {"struct Meters {}", kNewtypes},
      {"struct Meters { v: f64, w: f64 }", kNewtypes},
      {"union Meters { v: f64 }", kNewtypes},
      {"struct Meters { v: f64 }", kNamed},
      {"#[zorv_traits = 5] enum Meters { A }", kNewtypes},
      {"#[zorv_traits = 5] struct Meters { v: f64 }", kNamed},
  };
  for (Derive derive : {Derive::ZorvOps, Derive::ZorvCast, Derive::Zero, Derive::One, Derive::Zorv, Derive::Float,
                        Derive::Signed}) {
    for (const RefusalCase& row : cases) {
      const Expansion expansion = expansion_of(derive, input_tokens(row.input));
      // ASSERT ends the whole test, so the rows and derives after the first accepted input are not
      // run.
      ASSERT_TRUE(expansion.refused()) << derive_name(derive) << " on " << row.input;
      EXPECT_EQ(expansion.refusal, row.message) << derive_name(derive) << " on " << row.input;
      // A refusal must leave no partial impl behind.
      EXPECT_TRUE(expansion.tokens.empty()) << derive_name(derive) << " on " << row.input;
    }
  }
}

struct AttributeCase {
  Derive derive;
  const char* input;
};

// Each shape here is one its derive accepts, which leaves the attribute as the sole cause of
// refusal. The rows try a number, a byte string, a bare identifier, a parenthesised list and no
// value.
TEST(ForwardingRefusalTest, AMalformedAttributeIsRefusedWhereverItIsRead) {
  const AttributeCase cases[] = {
      {Derive::ZorvCast, "#[zorv_traits = 5] struct Meters(f64);"},
      {Derive::Zero, "#[zorv_traits = 5] struct Meters(f64);"},
      {Derive::One, "#[zorv_traits = 5] struct Meters(f64);"},
      {Derive::Zorv, "#[zorv_traits] struct Meters(f64);"},
      {Derive::Float, "#[zorv_traits(some_other_ident)] struct Meters(f64);"},
      {Derive::Signed, "#[zorv_traits = b\"x\"] struct Meters(f64);"},
      // `Unsigned` reads the attribute of any shape, and nothing else.
      {Derive::Unsigned, "#[zorv_traits = 5] enum Meters { A }"},
      {Derive::Unsigned, "#[zorv_traits = some_other_ident] struct Meters { v: u32 }"},
  };
  for (const AttributeCase& row : cases) {
    const Expansion expansion = expansion_of(row.derive, input_tokens(row.input));
    ASSERT_TRUE(expansion.refused()) << derive_name(row.derive) << " on " << row.input;
    EXPECT_EQ(expansion.refusal, kNotAStr) << derive_name(row.derive) << " on " << row.input;
  }
}

}  // namespace
}  // namespace zorv
