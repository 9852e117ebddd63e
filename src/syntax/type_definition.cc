#include "syntax/type_definition.h"

#include <cstdint>

namespace zorv {

bool copy_balanced(TokenSlice input, TokenRange range, TokenStream& out) {
  if (range.empty() || range.end > input.size()) return true;
  const std::uint32_t count = range.end - range.begin;
  const Token* const tokens = input.begin() + range.begin;
  // Pair the delimiters of the range with a stack of its own rather than
  // through `partner`, so that only groups opened and closed inside the range
  // are kept. A group holds a kept token when one was kept after it opened:
  // every token kept since then lies inside it.
  Arena& arena = out.arena();
  bool* const kept = arena.allocate_array<bool>(count);                          // for each token, by its offset
  std::uint32_t* const open_groups = arena.allocate_array<std::uint32_t>(count);  // the offsets of the groups open
  if (kept == nullptr || open_groups == nullptr) return false;
  std::uint32_t depth = 0;
  std::uint32_t kept_end = 0;  // one past the offset of the last token kept
  for (std::uint32_t offset = 0; offset < count; ++offset) {
    kept[offset] = false;
    const Token& token = tokens[offset];
    if (token.kind == TokenKind::Open) {
      open_groups[depth++] = offset;
      continue;
    }
    if (token.kind == TokenKind::Close) {
      if (depth == 0 || tokens[open_groups[depth - 1]].delimiter != token.delimiter) continue;
      const std::uint32_t opener = open_groups[--depth];
      const bool holds_tokens = kept_end > opener;
      if (token.delimiter == Delimiter::None && !holds_tokens) continue;
      kept[opener] = true;
    }
    kept[offset] = true;
    kept_end = offset + 1;
  }
  if (!out.reserve(out.size() + count)) return false;
  for (std::uint32_t offset = 0; offset < count; ++offset) {
    if (kept[offset] && !out.push(tokens[offset])) return false;
  }
  return true;
}

}  // namespace zorv
