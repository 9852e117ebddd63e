// The core's types beside the standard library's, which the viewer uses:
// the core's headers expose none of them, so texts cross as views of the
// same characters, and an arena that ran out of memory fails as the
// viewer's own allocations do.
#pragma once

#include <new>
#include <string_view>

#include "syntax/small_types.h"

namespace zorv::viewer {

inline std::string_view as_view(Text text) { return std::string_view(text.data(), text.size()); }
inline Text as_text(std::string_view text) { return Text(text.data(), text.size()); }

/// Throws `std::bad_alloc` when an allocation in `arena` has failed, so
/// that what was built in it is never read incomplete.
inline void check_memory(const Arena& arena) {
  if (arena.out_of_memory()) throw std::bad_alloc();
}

}  // namespace zorv::viewer
