// Diagnostic messages, put together from their parts.
#pragma once

#include <cstddef>

#include "syntax/small_types.h"

namespace zorv {

/// The parts one after the other, in the arena; empty when there is no
/// memory, which the arena then says.
Text build_message(Arena& arena, const Text* parts, std::size_t count);

template <std::size_t N>
Text build_message(Arena& arena, const Text (&parts)[N]) {
  return build_message(arena, parts, N);
}

/// `value` in decimal digits, in the arena.
Text decimal_text(Arena& arena, std::uint64_t value);

}  // namespace zorv
