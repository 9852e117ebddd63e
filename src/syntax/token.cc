#include "syntax/token.h"

namespace zorv {

Token Token::punct(char c, Spacing spacing, Span span) {
  Token token;
  token.kind = TokenKind::Punct;
  token.spacing = spacing;
  const std::size_t at = Text(kPunctCharacters).find(c);
  ZORV_ASSERT(at != Text::npos);
  token.text = at == Text::npos ? Text("?") : Text(kPunctCharacters + at, 1);
  token.span = span;
  return token;
}

// Every delimiter that a stream is given is paired here, from
// `push_delimiter` and from `append` alike.
ZORV_ALWAYS_INLINE bool TokenStream::link(std::size_t at) {
  Token* const tokens = tokens_.data();
  const auto index = static_cast<std::uint32_t>(at);
  tokens[at].partner = index;
  // Once memory has run out, an `Open` may have been refused, and a `Close`
  // after it would pair with the wrong one.
  const bool opens = tokens[at].kind == TokenKind::Open;
  if (arena().out_of_memory() || (opens && !open_groups_.push_back(index))) {
    tokens_.resize(at);
    return false;
  }
  if (!opens && !open_groups_.empty()) {
    const std::uint32_t opener = open_groups_.back();
    open_groups_.pop_back();
    tokens[at].partner = opener;
    tokens[opener].partner = index;
  }
  return true;
}

bool TokenStream::push_delimiter(const Token& token) { return tokens_.push_back(token) && link(tokens_.size() - 1); }

bool TokenStream::append(TokenSlice tokens) {
  const std::size_t count = tokens.size();
  if (count == 0) return true;
  Token* const first = tokens_.extend(count);
  if (first == nullptr) return false;
  // Copied one by one, so that each delimiter is paired as it comes.
  const std::size_t start = static_cast<std::size_t>(first - tokens_.data());
  const Token* from = tokens.begin();
  for (std::size_t at = 0; at < count; ++at, ++from) {
    first[at] = *from;
    if ((from->kind == TokenKind::Open || from->kind == TokenKind::Close) && !link(start + at)) return false;
  }
  return true;
}

void mark_as_input(TokenStream& tokens) {
  std::uint32_t index = 0;
  for (Token& token : tokens.tokens_) token.span = Span::of_input(index++);
}

Text kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident: return "Ident";
    case TokenKind::Punct: return "Punct";
    case TokenKind::Literal: return "Literal";
    case TokenKind::Open: return "Open";
    case TokenKind::Close: return "Close";
  }
  return "?";
}

Text delimiter_name(Delimiter delimiter) { return delimiter == Delimiter::None ? Text("none") : pair_text(delimiter); }

}  // namespace zorv
