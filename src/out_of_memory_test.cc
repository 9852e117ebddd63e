// Every allocation of a call failing in turn, through the C interface: the
// call gives the out-of-memory result as soon as one fails, the result it
// gives with memory enough when none does, and in both cases gives back
// every block it took once the result is released.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "abi.h"
#include "expand.h"
#include "syntax/small_types.h"
#include "testing/records.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::encoded;
using testing::expand_records;
using testing::input_tokens;
using testing::RationedAllocator;
using testing::Records;
using testing::records_of;
using testing::Result;
using testing::text_of;

struct Case {
  const char* what;
  Derive derive;
  const char* input;
  std::uint32_t options = 0;
  bool malformed = false;  // the first record gets a kind that none has
};

TEST(OutOfMemory, EachAllocationThatFailsEndsTheCallWithTheOutOfMemoryResultAndNoLeak) {
  const Case cases[] = {
      {"Float on a newtype", Derive::Float, "struct Meters(f64);"},
      {"FromPrimitive on an enum", Derive::FromPrimitive, "enum Color { Red, Blue, Green = 42 }"},
      {"ToPrimitive with an explicit path", Derive::ToPrimitive, "#[zorv_traits = \"other\"] enum E { A, B }"},
      {"a parse failure", Derive::Zero, "struct Meters(f64 = 1);"},
      {"a refusal", Derive::Zero, "enum E { A }"},
      {"a refusal naming the variant", Derive::ToPrimitive, "enum Shape { Circle(f64), Square }"},
      {"an invalid path", Derive::One, "#[zorv_traits = \"a b\"] struct Meters(f64);"},
      {"no such derive", static_cast<Derive>(99), "struct Meters(f64);"},
      {"malformed records", Derive::Zero, "struct Meters(f64);", 0, true},
      {"spelled runs", Derive::Float, "struct Meters(f64);", ZORV_SPELL_RUNS},
      {"spelled runs of an enum", Derive::FromPrimitive, "enum Color { Red, Blue, Green = 42 }", ZORV_SPELL_RUNS},
  };
  constexpr std::size_t kMostAllocations = 1000;
  // Blocks that small make allocations fail inside every stage of a call,
  // not only in its first few.
  constexpr std::size_t kFirstBlockSize = 64;
  for (const Case& c : cases) {
    Records records = records_of(input_tokens(c.input));
    if (c.malformed) records.tokens[0].kind = 9;
    const Result enough = expand_records(c.derive, records, c.options);
    ASSERT_NE(enough->status, ZORV_INTERNAL_FAILURE) << c.what << ": " << text_of(*enough);
    const std::string expected = encoded(*enough);
    std::size_t failing = 0;
    for (; failing < kMostAllocations; ++failing) {
      RationedAllocator allocator(failing, RationedAllocator::Failing::OnlyTheNext);
      Allocator small_blocks = allocator.allocator();
      small_blocks.first_block_size = kFirstBlockSize;
      std::string bytes;
      std::uint32_t status = 0;
      std::string message;
      {
        const Result result = expand_records(c.derive, records, c.options, small_blocks);
        bytes = encoded(*result);
        status = result->status;
        message = text_of(*result);
      }
      EXPECT_EQ(allocator.outstanding, 0u) << c.what << ", allocation " << failing << " failing";
      if (allocator.allocations <= failing) {
        // No allocation failed: this is the call with memory enough.
        EXPECT_EQ(bytes, expected) << c.what;
        break;
      }
      EXPECT_EQ(status, static_cast<std::uint32_t>(ZORV_INTERNAL_FAILURE)) << c.what << ", allocation " << failing;
      EXPECT_EQ(message, "zorv-derive ran out of memory") << c.what << ", allocation " << failing;
    }
    EXPECT_LT(failing, kMostAllocations) << c.what << " never got the memory it asked for";
    // The call's own record and at least one block of its arena.
    EXPECT_GE(failing, 2u) << c.what;
  }
}

}  // namespace
}  // namespace zorv
