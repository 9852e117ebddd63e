// The core's own small types, in place of the standard library's: a view
// of text, an arena that owns everything one expansion makes, a plain
// growable array of trivially copyable values and a text builder on it.
//
// Every allocation of an expansion comes from its arena and is freed with
// it at once, so no value needs a destructor or shared ownership. An
// allocation that fails makes the arena's `out_of_memory` sticky: the array
// or builder that asked stays as it was, its `push_back` or `append`
// returns false, and the expansion's flow, which checks its context between
// stages and in its loops, ends with an internal failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// `ZORV_ASSERT(condition)` states a precondition of the core. The builds of
// the tests, the sanitizers and the fuzzers define `ZORV_ASSERTIONS`, and a
// precondition that does not hold traps there at once; the proc macro's build
// defines nothing, and checks none.
#if defined(ZORV_ASSERTIONS)
#define ZORV_ASSERT(condition) ((condition) ? static_cast<void>(0) : __builtin_trap())
#else
#define ZORV_ASSERT(condition) static_cast<void>(0)
#endif

// On an accessor that a per-token loop calls: a dependency's build compiles
// the core unoptimised, and this keeps such a call from being a real one
// there too.
#if defined(__GNUC__) || defined(__clang__)
#define ZORV_ALWAYS_INLINE __attribute__((always_inline)) inline
#elif defined(_MSC_VER)
#define ZORV_ALWAYS_INLINE __forceinline
#else
#define ZORV_ALWAYS_INLINE inline
#endif

namespace zorv {

/// A view of text that something else owns: a static string, the input's
/// text buffer or an arena. Not NUL-terminated.
class Text {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  ZORV_ALWAYS_INLINE constexpr Text() {}
  ZORV_ALWAYS_INLINE constexpr Text(const char* data, std::size_t size) : data_(data), size_(size) {}
  /// A string literal, without its NUL.
  template <std::size_t N>
  ZORV_ALWAYS_INLINE constexpr Text(const char (&literal)[N])  // NOLINT: literals are texts
      : data_(literal), size_(N - 1) {}

  ZORV_ALWAYS_INLINE constexpr const char* data() const { return data_; }
  ZORV_ALWAYS_INLINE constexpr std::size_t size() const { return size_; }
  ZORV_ALWAYS_INLINE constexpr bool empty() const { return size_ == 0; }
  ZORV_ALWAYS_INLINE constexpr char operator[](std::size_t i) const { return ZORV_ASSERT(i < size_), data_[i]; }
  ZORV_ALWAYS_INLINE constexpr const char* begin() const { return data_; }
  ZORV_ALWAYS_INLINE constexpr const char* end() const { return data_ + size_; }
  constexpr char front() const { return ZORV_ASSERT(size_ != 0), data_[0]; }
  constexpr char back() const { return ZORV_ASSERT(size_ != 0), data_[size_ - 1]; }

  /// The text from `at` on, at most `count` characters; empty past the end.
  constexpr Text substr(std::size_t at, std::size_t count = npos) const {
    if (at > size_) at = size_;
    const std::size_t rest = size_ - at;
    return Text(data_ + at, count < rest ? count : rest);
  }
  constexpr bool starts_with(Text prefix) const { return prefix.size_ <= size_ && substr(0, prefix.size_) == prefix; }
  constexpr bool ends_with(Text suffix) const {
    return suffix.size_ <= size_ && substr(size_ - suffix.size_) == suffix;
  }
  /// The index of the first `c` from `from` on, or `npos`.
  constexpr std::size_t find(char c, std::size_t from = 0) const {
    for (std::size_t i = from; i < size_; ++i) {
      if (data_[i] == c) return i;
    }
    return npos;
  }

  constexpr bool operator==(Text other) const {
    if (size_ != other.size_) return false;
    for (std::size_t i = 0; i < size_; ++i) {
      if (data_[i] != other.data_[i]) return false;
    }
    return true;
  }
  constexpr bool operator!=(Text other) const { return !(*this == other); }
  /// Byte-wise order, as the identifier tables are sorted.
  constexpr bool operator<(Text other) const {
    const std::size_t common = size_ < other.size_ ? size_ : other.size_;
    for (std::size_t i = 0; i < common; ++i) {
      const auto a = static_cast<unsigned char>(data_[i]);
      const auto b = static_cast<unsigned char>(other.data_[i]);
      if (a != b) return a < b;
    }
    return size_ < other.size_;
  }

 private:
  const char* data_ = "";
  std::size_t size_ = 0;
};

/// Where an arena gets its memory. The core asks `allocate` for large
/// blocks only, and gives each back with `release` when the arena goes.
/// `allocate` returns null or a block aligned to `Arena::kAlignment`, as
/// `malloc`'s are; the arena checks it.
struct Allocator {
  void* (*allocate)(void* context, std::size_t size);
  void (*release)(void* context, void* block);
  void* context;
  /// The size of the first block the arena asks for, not zero; each next one doubles,
  /// up to a limit. Tests make it small, so that allocations fail inside
  /// every stage of an expansion and not only in its first few blocks.
  std::size_t first_block_size = 4096;
};

/// `malloc` and `free`.
Allocator system_allocator();

/// Owns every allocation of one expansion, and frees them all at once when
/// it is destroyed. Allocations are bumped out of blocks that grow as the
/// expansion does; the block that was allocated last can grow in place.
class Arena {
 public:
  /// Every allocation is aligned to this, which every type the core
  /// allocates needs at most.
  static constexpr std::size_t kAlignment = 8;

  explicit Arena(Allocator allocator = system_allocator())
      : allocator_(allocator), next_block_size_(allocator.first_block_size) {
    ZORV_ASSERT(allocator.first_block_size != 0);
  }
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  /// `size` bytes, or null, and from then on `out_of_memory`, when the
  /// allocator has none; null too once the arena is out of memory.
  void* allocate(std::size_t size);
  /// `block`, of `old_size` bytes, grown to `new_size`: in place when it is
  /// the arena's last allocation and fits, else a copy. Null, leaving
  /// `block` as it was, when there is no memory.
  void* grow(void* block, std::size_t old_size, std::size_t new_size);
  /// A copy of `text` that lives as long as the arena; empty when there is
  /// no memory.
  Text copy(Text text);
  /// Room for `count` values of `T`, left uninitialised: for a buffer that
  /// is written before it is read. Null when there is no memory, as from
  /// `allocate`.
  template <typename T>
  T* allocate_array(std::size_t count) {
    static_assert(alignof(T) <= kAlignment, "the arena aligns to kAlignment");
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
      refuse_size();
      return nullptr;
    }
    return static_cast<T*>(allocate(count * sizeof(T)));
  }
  /// Makes the arena out of memory, as for a request of a size that no
  /// allocation can have.
  void refuse_size() { out_of_memory_ = true; }

  /// Whether an allocation has failed. It stays so.
  ZORV_ALWAYS_INLINE bool out_of_memory() const { return out_of_memory_; }

 private:
  struct Block;
  void* allocate_in_new_block(std::size_t size);

  Allocator allocator_;
  Block* last_block_ = nullptr;
  char* next_ = nullptr;  // where the next allocation in the last block starts
  char* end_ = nullptr;   // the end of the last block
  char* last_allocation_ = nullptr;
  std::size_t next_block_size_;
  bool out_of_memory_ = false;
};

/// A growable array of trivially copyable values in an arena, which owns
/// its storage: an array needs no destructor and is moved, never copied.
template <typename T>
class Array {
  static_assert(__is_trivially_copyable(T), "an array holds values that copy as bytes");
  static_assert(alignof(T) <= Arena::kAlignment, "the arena aligns to kAlignment");

 public:
  explicit Array(Arena& arena) : arena_(&arena) {}
  Array(Array&& other) noexcept
      : arena_(other.arena_), data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  Array& operator=(Array&& other) noexcept {
    arena_ = other.arena_;
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
    return *this;
  }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  ZORV_ALWAYS_INLINE Arena& arena() const { return *arena_; }
  ZORV_ALWAYS_INLINE std::size_t size() const { return size_; }
  ZORV_ALWAYS_INLINE bool empty() const { return size_ == 0; }
  ZORV_ALWAYS_INLINE T* data() { return data_; }
  ZORV_ALWAYS_INLINE const T* data() const { return data_; }
  ZORV_ALWAYS_INLINE T* begin() { return data_; }
  ZORV_ALWAYS_INLINE T* end() { return data_ + size_; }
  ZORV_ALWAYS_INLINE const T* begin() const { return data_; }
  ZORV_ALWAYS_INLINE const T* end() const { return data_ + size_; }
  ZORV_ALWAYS_INLINE T& operator[](std::size_t i) { return ZORV_ASSERT(i < size_), data_[i]; }
  ZORV_ALWAYS_INLINE const T& operator[](std::size_t i) const { return ZORV_ASSERT(i < size_), data_[i]; }
  ZORV_ALWAYS_INLINE T& back() { return ZORV_ASSERT(size_ != 0), data_[size_ - 1]; }
  ZORV_ALWAYS_INLINE const T& back() const { return ZORV_ASSERT(size_ != 0), data_[size_ - 1]; }

  /// Room for `capacity` values in all; false when there is no memory.
  bool reserve(std::size_t capacity) { return capacity <= capacity_ || grow_by(capacity - size_); }
  /// Appends `value`; false, appending nothing, when there is no memory.
  ZORV_ALWAYS_INLINE bool push_back(const T& value) {
    if (size_ == capacity_ && !grow_by(1)) return false;
    data_[size_++] = value;
    return true;
  }
  /// Appends `count` values; false, appending none, when there is no memory.
  bool append(const T* values, std::size_t count) {
    if (count == 0) return true;
    if (count > capacity_ - size_ && !grow_by(count)) return false;
    std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
    size_ += count;
    return true;
  }
  /// `size` values, the new ones value-initialised; false, changing
  /// nothing, when there is no memory.
  bool resize(std::size_t size) {
    if (size > capacity_ && !grow_by(size - size_)) return false;
    for (std::size_t i = size_; i < size; ++i) data_[i] = T();
    size_ = size;
    return true;
  }
  /// Appends `count` values left uninitialised, for the caller to write
  /// at once: where the first of them goes, or null, appending none, when
  /// there is no memory. An array without storage gets some even for none,
  /// so that null means no memory only.
  T* extend(std::size_t count) {
    T* const first = room(count);
    if (first != nullptr) size_ += count;
    return first;
  }
  /// Room for `count` values after the last, for a writer that writes them
  /// in place and then appends them with `appended`: where they go, or null
  /// when there is no memory.
  T* room(std::size_t count) {
    if ((count > capacity_ - size_ || data_ == nullptr) && !grow_by(count)) return nullptr;
    return data_ + size_;
  }
  /// Appends the values written in the room, up to `end`.
  ZORV_ALWAYS_INLINE void appended(const T* end) {
    ZORV_ASSERT(end >= data_ + size_ && end <= data_ + capacity_);
    size_ = static_cast<std::size_t>(end - data_);
  }
  ZORV_ALWAYS_INLINE void pop_back() {
    ZORV_ASSERT(size_ != 0);
    --size_;
  }
  void clear() { size_ = 0; }

 private:
  // Room for `count` values more than the array holds, growing
  // geometrically, so that appending one at a time stays linear. A size
  // that no allocation can have makes the arena out of memory, as a failed
  // allocation does.
  bool grow_by(std::size_t count) {
    constexpr std::size_t kMost = static_cast<std::size_t>(-1) / sizeof(T);
    if (count > kMost - size_) {
      arena_->refuse_size();
      return false;
    }
    const std::size_t needed = size_ + count;
    std::size_t capacity = capacity_ < 4 ? 8 : capacity_ > kMost / 2 ? kMost : 2 * capacity_;
    if (capacity < needed) capacity = needed;
    void* grown = arena_->grow(data_, capacity_ * sizeof(T), capacity * sizeof(T));
    if (grown == nullptr) return false;
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
    return true;
  }

  Arena* arena_;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

/// Text put together in an arena.
class TextBuilder {
 public:
  explicit TextBuilder(Arena& arena) : chars_(arena) {}

  /// Each returns false, appending nothing, when there is no memory.
  bool append(Text text) { return chars_.append(text.data(), text.size()); }
  bool append(char c) { return chars_.push_back(c); }
  /// `value` in decimal digits.
  bool append_decimal(std::uint64_t value);
  bool reserve(std::size_t size) { return chars_.reserve(size); }

  /// What was appended; it stays valid until the next append.
  Text text() const { return Text(chars_.data(), chars_.size()); }
  std::size_t size() const { return chars_.size(); }
  void clear() { chars_.clear(); }
  Arena& arena() const { return chars_.arena(); }

 private:
  Array<char> chars_;
};

}  // namespace zorv
