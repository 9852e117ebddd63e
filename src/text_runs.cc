#include "text_runs.h"

namespace zorv {

const Token* first_unspellable(const Token* from, const Token* end) {
  const Token* token = from;
  for (; token != end; ++token) {
    if (!token->span.is_call_site()) break;
    const TokenKind kind = token->kind;
    if (kind == TokenKind::Punct) {
      if (token->spacing == Spacing::Alone) continue;
      const Token* const next = token + 1;
      if (next == end) break;
      const char character = token->text.data()[0];
      const char* const following = next->text.data();
      if (next->kind == TokenKind::Punct) {
        if (character == '/' && (following[0] == '/' || following[0] == '*')) break;
      } else if (next->kind != TokenKind::Ident || character != '\'' ||
                 (next->text.size() >= 2 && following[0] == 'r' && following[1] == '#')) {
        break;
      }
    } else if (kind >= TokenKind::Open && token->delimiter == Delimiter::None) {
      break;
    }
  }
  if (token == end) return end;
  // The joint puncts just before it join it: they cannot be spelled either.
  while (token != from && token[-1].kind == TokenKind::Punct && token[-1].spacing == Spacing::Joint) --token;
  return token;
}

}  // namespace zorv
