#include "syntax/type_definition.h"

#include <cstdint>

namespace zorv {

bool copy_balanced(TokenSlice input, TokenRange range, TokenStream& out) {
  if (range.empty() || range.end > input.size()) return true;
  const std::uint32_t count = range.end - range.begin;
  // Pair the delimiters of the range with a stack of its own rather than
  // through `partner`, so that only groups opened and closed inside the range
  // are kept. A group holds a kept token when one was kept after it opened:
  // every token kept since then lies inside it.
  Arena& arena = out.arena();
  Array<bool> kept(arena);                 // for each token, by its offset in the range
  Array<std::uint32_t> open_groups(arena);  // the offsets of the groups opened and not yet closed
  if (!kept.resize(count)) return false;
  std::uint32_t kept_end = 0;  // one past the offset of the last token kept
  for (std::uint32_t offset = 0; offset < count; ++offset) {
    const Token& token = input[range.begin + offset];
    if (token.kind == TokenKind::Open) {
      if (!open_groups.push_back(offset)) return false;
      continue;
    }
    if (token.kind == TokenKind::Close) {
      if (open_groups.empty() || input[range.begin + open_groups.back()].delimiter != token.delimiter) continue;
      const std::uint32_t opener = open_groups.back();
      open_groups.pop_back();
      const bool holds_tokens = kept_end > opener;
      if (token.delimiter == Delimiter::None && !holds_tokens) continue;
      kept[opener] = true;
    }
    kept[offset] = true;
    kept_end = offset + 1;
  }
  if (!out.reserve(out.size() + count)) return false;
  for (std::uint32_t offset = 0; offset < count; ++offset) {
    if (kept[offset] && !out.push(input[range.begin + offset])) return false;
  }
  return true;
}

}  // namespace zorv
