/*
 * Carves allocations out of larger blocks by moving one pointer forward, and takes a new block
 * from the allocator when the current one is too full. Each block's header links to the block
 * before it, and the destructor walks that chain to release them. `grow` stretches the newest
 * allocation in place or copies it to a new one. After a failure, a sticky flag makes `allocate`
 * and `grow` return null.
 */
#include "syntax/small_types.h"

// The C library's allocator, without <cstdlib>, whose declarations the core
// has no other use for.
#if defined(__GNUC__) || defined(__clang__)
#define ZORV_MALLOC __builtin_malloc
#define ZORV_FREE __builtin_free
#else
extern "C" void* __cdecl malloc(std::size_t size);
extern "C" void __cdecl free(void* block);
#define ZORV_MALLOC malloc
#define ZORV_FREE free
#endif

namespace zorv {
namespace {

void* system_allocate(void*, std::size_t size) { return ZORV_MALLOC(size); }
void system_release(void*, void* block) { ZORV_FREE(block); }

// Rounds up to a multiple of `kAlignment`: 13 becomes 20 & ~7 = 16.
constexpr std::size_t aligned(std::size_t size) {
  return (size + Arena::kAlignment - 1) & ~(Arena::kAlignment - 1);
}

// The largest block the arena grows to by itself; a larger allocation gets
// a block of its own size.
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

}  // namespace

// A block's header; its allocations follow it.
struct Arena::Block {
  Block* previous;
  std::size_t padding;  // keeps what follows the header aligned
};

Allocator system_allocator() { return Allocator{system_allocate, system_release, nullptr}; }

Arena::~Arena() {
  static_assert(sizeof(Block) % kAlignment == 0, "allocations after a block's header stay aligned");
  for (Block* block = last_block_; block != nullptr;) {
    // Read before the release, which ends the header's life.
    Block* const previous = block->previous;
    allocator_.release(allocator_.context, block);
    block = previous;
  }
}

void* Arena::allocate(std::size_t size) {
  if (out_of_memory_) return nullptr;
  if (size == 0) size = 1;
  // This limit keeps the rounding below and the header's size from wrapping around.
  if (size > static_cast<std::size_t>(-1) / 2) {
    out_of_memory_ = true;
    return nullptr;
  }
  size = aligned(size);
  // A new arena has both pointers null, so its first allocation goes this way too.
  if (size > static_cast<std::size_t>(end_ - next_)) return allocate_in_new_block(size);
  last_allocation_ = next_;
  next_ += size;
  return last_allocation_;
}

void* Arena::allocate_in_new_block(std::size_t size) {
  std::size_t block_size = next_block_size_;
  if (block_size < size + sizeof(Block)) block_size = size + sizeof(Block);
  void* memory = allocator_.allocate(allocator_.context, block_size);
  if (memory == nullptr) {
    out_of_memory_ = true;
    return nullptr;
  }
  ZORV_ASSERT(reinterpret_cast<std::uintptr_t>(memory) % kAlignment == 0);
  Block* const block = static_cast<Block*>(memory);
  block->previous = last_block_;
  last_block_ = block;
  next_ = reinterpret_cast<char*>(block + 1);
  end_ = reinterpret_cast<char*>(block) + block_size;
  // Doubles even after an oversized block; from 4096, eight doublings reach the limit.
  if (next_block_size_ < kLargestBlock) next_block_size_ *= 2;
  last_allocation_ = next_;
  next_ += size;
  return last_allocation_;
}

void* Arena::grow(void* block, std::size_t old_size, std::size_t new_size) {
  if (block == nullptr) return allocate(new_size);
  if (out_of_memory_) return nullptr;
  if (new_size <= old_size) return block;
  char* const start = static_cast<char*>(block);
  // Nothing lies after the newest allocation, so moving `next_` is enough.
  if (start == last_allocation_ && new_size <= static_cast<std::size_t>(end_ - start)) {
    next_ = start + aligned(new_size);
    return block;
  }
  void* grown = allocate(new_size);
  if (grown != nullptr) std::memcpy(grown, block, old_size);
  return grown;
}

Text Arena::copy(Text text) {
  if (text.empty()) return Text();
  char* const to = static_cast<char*>(allocate(text.size()));
  if (to == nullptr) return Text();
  std::memcpy(to, text.data(), text.size());
  return Text(to, text.size());
}

// Fills the buffer from its end, lowest digit first: 307 puts 7, 0 and 3 at indexes 19, 18 and 17.
// The largest value has 20 digits.
bool TextBuilder::append_decimal(std::uint64_t value) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[sizeof(digits) - ++count] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return append(Text(digits + sizeof(digits) - count, count));
}

}  // namespace zorv
