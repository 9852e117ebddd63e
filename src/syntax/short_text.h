// Copying the texts of tokens, which are a few bytes long as a rule.
#pragma once

#include <cstring>
#include <string_view>

namespace zorv {

/// Copies `text` to `to` with copies of fixed sizes that compile to single
/// moves: a call of `memcpy` would cost more than the copy itself. The two
/// copies of a size class overlap when the text is shorter than both
/// together.
inline void copy_short_text(std::string_view text, char* to) {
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
