#include "text_runs.h"

namespace zorv {

std::size_t list_unspellable(const Token* first, const Token* end, const Token** unspellable) {
  std::size_t text_size = 0;
  const Token* listed_end = first;  // after the last token listed
  for (const Token* token = first; token != end; ++token) {
    text_size += token->text.size();
    if (token->span.is_call_site()) {
      const TokenKind kind = token->kind;
      if (kind == TokenKind::Punct) {
        if (token->spacing == Spacing::Alone) continue;
        const Token* const next = token + 1;
        if (next != end) {
          const char character = token->text.data()[0];
          const char* const following = next->text.data();
          if (next->kind == TokenKind::Punct) {
            if (character != '/' || (following[0] != '/' && following[0] != '*')) continue;
          } else if (next->kind == TokenKind::Ident && character == '\'' &&
                     !(next->text.size() >= 2 && following[0] == 'r' && following[1] == '#')) {
            continue;
          }
        }
      } else if (kind < TokenKind::Open || token->delimiter != Delimiter::None) {
        continue;
      }
    }
    // Nor can the joint puncts just before it, which join it.
    const Token* joined = token;
    while (joined != listed_end && joined[-1].kind == TokenKind::Punct && joined[-1].spacing == Spacing::Joint) {
      --joined;
    }
    while (joined != token) *unspellable++ = joined++;
    *unspellable++ = token;
    listed_end = token + 1;
  }
  *unspellable = end;
  return text_size;
}

}  // namespace zorv
