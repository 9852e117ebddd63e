#include "text_runs.h"

namespace zorv {

const Token* first_unspellable(const Token* from, const Token* end) {
  // The first of the joint puncts just before `token` that join it, which
  // cannot be spelled either when it cannot be; null when none does.
  const Token* joined_from = nullptr;
  for (const Token* token = from; token != end; ++token) {
    const Token* const unspellable = joined_from != nullptr ? joined_from : token;
    if (!token->span.is_call_site()) return unspellable;
    const TokenKind kind = token->kind;
    if (kind == TokenKind::Punct && token->spacing == Spacing::Joint) {
      const Token* const next = token + 1;
      if (next == end) return unspellable;
      const char character = token->text.data()[0];
      const char* const following = next->text.data();
      bool joins = false;
      if (next->kind == TokenKind::Punct) {
        joins = !(character == '/' && (following[0] == '/' || following[0] == '*'));
      } else if (next->kind == TokenKind::Ident && character == '\'') {
        joins = !(next->text.size() >= 2 && following[0] == 'r' && following[1] == '#');
      }
      if (!joins) return unspellable;
      joined_from = unspellable;
      continue;
    }
    if (kind >= TokenKind::Open && token->delimiter == Delimiter::None) return unspellable;
    joined_from = nullptr;
  }
  return end;
}

}  // namespace zorv
