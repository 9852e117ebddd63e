/*
 * Joins text parts and formats numbers as text in an arena.
 */
#include "syntax/message.h"

namespace zorv {

Text build_message(Arena& arena, const Text* parts, std::size_t count) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length += parts[i].size();
  TextBuilder out(arena);
  // Reserving the summed length first lets one check cover running out of memory.
  if (!out.reserve(length)) return Text();
  for (std::size_t i = 0; i < count; ++i) out.append(parts[i]);
  return out.text();
}

Text decimal_text(Arena& arena, std::uint64_t value) {
  TextBuilder out(arena);
  out.append_decimal(value);
  return out.text();
}

}  // namespace zorv
