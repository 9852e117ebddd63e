// Copying the texts of tokens, which are a few bytes long as a rule.
#pragma once

#include <cstddef>
#include <cstring>

#include "syntax/small_types.h"

namespace zorv {

/// Copies `text` to `to`: a text of up to 16 bytes, as most tokens' are, as
/// two pieces of a fixed size (8, 4 or single bytes) that overlap when the
/// text is shorter than both, since most copies are of those; only a longer
/// text is copied by its own length.
ZORV_ALWAYS_INLINE void copy_short_text(Text text, char* to) {
  const std::size_t size = text.size();
  const char* const from = text.data();
  if (size > 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

}  // namespace zorv
