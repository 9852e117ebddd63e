#include "text_runs.h"

#include <cstdint>

#include "syntax/short_text.h"

namespace zorv {

// Read from the last token back, so that a joint punct knows about the
// token after it.
const std::uint32_t* spellable_tree_ends(Arena& arena, TokenSlice output) {
  const std::size_t count = output.size();
  std::uint32_t* const ends = arena.allocate_array<std::uint32_t>(count);
  // The groups whose close has been read and whose open has not, innermost
  // last: the index of the close, and whether all of the group after the
  // token being read can be spelled (1) or not (0). No group nests deeper
  // than there are tokens.
  std::uint32_t* const closes = arena.allocate_array<std::uint32_t>(count);
  std::uint8_t* const whole_so_far = arena.allocate_array<std::uint8_t>(count);
  if (ends == nullptr || closes == nullptr || whole_so_far == nullptr) return nullptr;
  const Token* const first = output.begin();
  std::size_t groups = 0;
  bool next_spellable = false;  // whether the next token can be spelled
  std::uint32_t i = static_cast<std::uint32_t>(count);
  for (const Token* token = first + count; token != first;) {
    --token;
    --i;
    const bool at_call_site = token->span.is_call_site();
    bool whole = false;
    switch (token->kind) {
      case TokenKind::Close:
        ends[i] = 0;
        closes[groups] = i;
        whole_so_far[groups] = at_call_site && token->delimiter != Delimiter::None;
        ++groups;
        next_spellable = false;
        continue;
      case TokenKind::Open:
        ends[i] = 0;
        if (groups == 0) continue;
        --groups;
        whole = whole_so_far[groups] != 0 && at_call_site && token->delimiter != Delimiter::None;
        if (whole) ends[i] = closes[groups] + 1;
        next_spellable = false;
        if (!whole && groups > 0) whole_so_far[groups - 1] = 0;
        continue;
      case TokenKind::Ident:
      case TokenKind::Literal: whole = at_call_site; break;
      case TokenKind::Punct:
        whole = at_call_site && (token->spacing != Spacing::Joint || next_spellable);
        if (whole && token->spacing == Spacing::Joint) {
          const Token& next = token[1];
          const char character = token->text.data()[0];
          const char* const following = next.text.data();
          if (next.kind == TokenKind::Punct) {
            whole = !(character == '/' && (following[0] == '/' || following[0] == '*'));
          } else {
            const bool raw = next.text.size() >= 2 && following[0] == 'r' && following[1] == '#';
            whole = next.kind == TokenKind::Ident && character == '\'' && !raw;
          }
        }
        break;
    }
    ends[i] = whole ? i + 1 : 0;
    next_spellable = whole;
    if (!whole && groups > 0) whole_so_far[groups - 1] = 0;
  }
  return ends;
}

// A space is written after every token, and left to be overwritten after a
// joint punct and an opening delimiter.
char* spell_tokens(const Token* first, const Token* last, char* out) {
  for (const Token* token = first; token != last; ++token) {
    switch (token->kind) {
      case TokenKind::Open: *out++ = kDelimiterCharacters[static_cast<std::size_t>(token->delimiter)][0]; break;
      case TokenKind::Close:
        out[0] = kDelimiterCharacters[static_cast<std::size_t>(token->delimiter)][1];
        out[1] = ' ';
        out += 2;
        break;
      case TokenKind::Punct:
        out[0] = token->text.data()[0];
        out[1] = ' ';
        out += token->spacing == Spacing::Joint ? 1 : 2;
        break;
      default:
        copy_short_text(token->text, out);
        out += token->text.size();
        *out++ = ' ';
        break;
    }
  }
  return out;
}

}  // namespace zorv
