#include "text_runs.h"

namespace zorv {

const Token* first_unspellable(const Token* from, const Token* end) {
  // The token being read, or the first of the joint puncts just before it
  // that join it, which cannot be spelled either when it cannot be.
  const Token* joined_from = from;
  for (const Token* token = from; token != end; ++token) {
    if (!token->span.is_call_site()) return joined_from;
    const TokenKind kind = token->kind;
    if (kind == TokenKind::Punct && token->spacing == Spacing::Joint) {
      const Token* const next = token + 1;
      if (next == end) return joined_from;
      const char character = token->text.data()[0];
      const char* const following = next->text.data();
      if (next->kind == TokenKind::Punct) {
        if (character == '/' && (following[0] == '/' || following[0] == '*')) return joined_from;
      } else if (next->kind != TokenKind::Ident || character != '\'' ||
                 (next->text.size() >= 2 && following[0] == 'r' && following[1] == '#')) {
        return joined_from;
      }
      continue;
    }
    if (kind >= TokenKind::Open && token->delimiter == Delimiter::None) return joined_from;
    joined_from = token + 1;
  }
  return end;
}

}  // namespace zorv
