// Every template of the core, instantiated through the C interface: a
// placeholder without a binding and a binding that no placeholder takes
// each make the call an internal failure, with the template's fault as its
// message. Bindings are checked as a template is instantiated, so the cases
// take every path of every derive that writes one:
// the wrapper and the bare output, the newtype and the enum impls, with
// variants and without, and the `compile_error!` output of a parse failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "abi.h"
#include "expand.h"
#include "testing/records.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expand_records;
using testing::input_tokens;
using testing::records_of;
using testing::Result;
using testing::text_of;

struct PathCase {
  const char* input;
  std::vector<Derive> derives;  // those that expand it
};

TEST(CoreTemplatesTest, EveryTemplateOfEveryPathInstantiates) {
  std::vector<Derive> all;
  for (std::uint32_t number = 0; number < derive_count(); ++number) all.push_back(static_cast<Derive>(number));
  const PathCase cases[] = {
      // The newtype impl of every derive, in the wrapper and bare.
      {"struct Meters(f64);", all},
      {"#[zorv_traits = \"other\"] struct Meters(f64);", all},
      // The enum impls, with their clauses and arms, and without any.
      {"enum Color { Red, Blue, Green = 42 }", {Derive::FromPrimitive, Derive::ToPrimitive, Derive::Unsigned}},
      {"enum Empty {}", {Derive::FromPrimitive, Derive::ToPrimitive, Derive::Unsigned}},
      // The `compile_error!` of a parse failure.
      {"struct Meters(f64 = 1);", {Derive::Zero}},
  };
  for (const PathCase& row : cases) {
    const testing::Records records = records_of(input_tokens(row.input));
    for (const Derive derive : row.derives) {
      for (const std::uint32_t options : {0u, static_cast<std::uint32_t>(ZORV_SPELL_RUNS)}) {
        const Result result = expand_records(derive, records, options);
        EXPECT_EQ(result->status, ZORV_TOKENS)
            << derive_name(derive) << " on " << row.input << ": " << text_of(*result);
        EXPECT_GT(result->token_count, 0u) << derive_name(derive) << " on " << row.input;
      }
    }
  }
}

}  // namespace
}  // namespace zorv
