#include "syntax/small_types.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "syntax/context.h"
#include "syntax/token.h"
#include "testing/token_dump.h"

#if !defined(ZORV_ASSERTIONS)
#error "the tests run with the core's preconditions checked"
#endif

namespace zorv {
namespace {

using testing::RationedAllocator;
using testing::test_arena;

// An allocator whose blocks start one byte past `malloc`'s, as no allocator
// of the arena's may give.
struct MisalignedAllocator {
  static void* allocate(void*, std::size_t size) { return static_cast<char*>(std::malloc(size + 1)) + 1; }
  static void release(void*, void* block) { std::free(static_cast<char*>(block) - 1); }
  Allocator allocator() { return Allocator{allocate, release, this}; }
};

struct Violation {
  const char* what;
  void (*violate)();
};

// Each precondition of the small types and the tokens traps where it fails,
// in the builds that check them.
TEST(PreconditionDeathTest, EachBrokenPreconditionTraps) {
  const Violation violations[] = {
      {"a text's character past its end", [] { static_cast<void>(Text("ab")[2]); }},
      {"the last character of an empty text", [] { static_cast<void>(Text().back()); }},
      {"an array's value past its end",
       [] {
         Array<int> values(test_arena());
         values.push_back(1);
         static_cast<void>(values[1]);
       }},
      {"the last value of an empty array", [] { static_cast<void>(Array<int>(test_arena()).back()); }},
      {"a value taken off an empty array", [] { Array<int>(test_arena()).pop_back(); }},
      {"a slice's token past its end", [] { static_cast<void>(TokenSlice()[0]); }},
      {"the innermost open group of a balanced stream",
       [] { static_cast<void>(TokenStream(test_arena()).innermost_open()); }},
      {"a group closed that is not open",
       [] {
         TokenStream tokens(test_arena());
         tokens.open(Delimiter::Brace);
         tokens.close();
         tokens.close();
       }},
      {"a punct of a character that is none", [] { static_cast<void>(Token::punct('a', Spacing::Alone)); }},
      {"an arena's first block of no size",
       [] {
         Allocator allocator = system_allocator();
         allocator.first_block_size = 0;
         Arena arena(allocator);
       }},
      {"a block that is not aligned",
       [] {
         MisalignedAllocator misaligned;
         Arena arena(misaligned.allocator());
         arena.allocate(1);
       }},
  };
  for (const Violation& row : violations) EXPECT_DEATH(row.violate(), "") << row.what;
}

// A size that no allocation can have is out of memory, as an allocation that
// fails: the arena's flag sticks and the array stays as it was.
TEST(ArrayTest, ASizeTooLargeForMemoryMakesTheArenaOutOfMemory) {
  struct Growth {
    const char* what;
    bool (*grow)(Array<std::uint64_t>& values);
  };
  constexpr std::size_t kMost = static_cast<std::size_t>(-1);
  const Growth growths[] = {
      {"extend", [](Array<std::uint64_t>& values) { return values.extend(kMost / 4) != nullptr; }},
      {"extend past the largest size", [](Array<std::uint64_t>& values) { return values.extend(kMost) != nullptr; }},
      {"reserve", [](Array<std::uint64_t>& values) { return values.reserve(kMost / 8 + 1); }},
      {"resize", [](Array<std::uint64_t>& values) { return values.resize(kMost / 2); }},
  };
  for (const Growth& row : growths) {
    Arena arena;
    Array<std::uint64_t> values(arena);
    ASSERT_TRUE(values.push_back(7));
    EXPECT_FALSE(row.grow(values)) << row.what;
    EXPECT_TRUE(arena.out_of_memory()) << row.what;
    ASSERT_EQ(values.size(), 1u) << row.what;
    EXPECT_EQ(values[0], 7u) << row.what;
  }
}

// Appending nothing succeeds, on an empty array as on any other, and so does
// a stream's append of no tokens: only a want of memory fails.
TEST(ArrayTest, AppendingNothingNeedsNoMemoryToSucceed) {
  Arena arena;
  Array<int> empty(arena);
  EXPECT_NE(empty.extend(0), nullptr);
  EXPECT_TRUE(empty.append(nullptr, 0));
  EXPECT_TRUE(empty.empty());
  Context context(arena);
  TokenStream tokens(arena);
  EXPECT_TRUE(tokens.append(TokenSlice()));
  EXPECT_TRUE(tokens.empty());
  EXPECT_FALSE(context.failed());

  RationedAllocator rationed{0};
  Arena exhausted(rationed.allocator());
  Array<int> starved(exhausted);
  EXPECT_EQ(starved.extend(0), nullptr);
  EXPECT_TRUE(exhausted.out_of_memory());
}

// The arena asks its allocator for a first block of the size the allocator
// gives, and for blocks that double from there.
TEST(ArenaTest, BlocksStartAtTheFirstBlockSizeAndDouble) {
  RationedAllocator rationed{100};
  Allocator allocator = rationed.allocator();
  allocator.first_block_size = 64;
  Arena arena(allocator);
  for (int i = 0; i < 40; ++i) ASSERT_NE(arena.allocate(8), nullptr);
  // 8 bytes at a time after a 16-byte header: 6, 14 and 30 allocations fill
  // the first three blocks.
  EXPECT_EQ(rationed.allocations, 3u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(arena.allocate(8)) % Arena::kAlignment, 0u);
}

}  // namespace
}  // namespace zorv
