#include "syntax/token.h"

namespace zorv {

std::size_t operator_length(Text text) {
  // By the first character, the operators that start with it, longest
  // first: `<<=` `<<` `<=`, `>>=` `>>` `>=`, `...` `..=` `..`, `::`, `->`
  // `-=`, `=>` `==`, `!=`, `&&` `&=`, `||` `|=`, `+=`, `*=`, `/=`, `%=`, `^=`.
  const char second = text.size() > 1 ? text[1] : '\0';
  const char third = text.size() > 2 ? text[2] : '\0';
  switch (text.empty() ? '\0' : text[0]) {
    case '<':
    case '>':
      if (second == text[0]) return third == '=' ? 3 : 2;
      return second == '=' ? 2 : 1;
    case '.':
      if (second != '.') return 1;
      return third == '.' || third == '=' ? 3 : 2;
    case ':': return second == ':' ? 2 : 1;
    case '-': return second == '>' || second == '=' ? 2 : 1;
    case '=': return second == '>' || second == '=' ? 2 : 1;
    case '&':
    case '|': return second == text[0] || second == '=' ? 2 : 1;
    case '!':
    case '+':
    case '*':
    case '/':
    case '%':
    case '^': return second == '=' ? 2 : 1;
    default: return 1;
  }
}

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

// Inline, as the pairing of every delimiter that a stream is given.
inline bool TokenStream::link(std::size_t at) {
  Token& token = tokens_[at];
  const auto index = static_cast<std::uint32_t>(at);
  token.partner = index;
  // Once memory has run out, an `Open` may have been refused, and a `Close`
  // after it would pair with the wrong one.
  const bool opens = token.kind == TokenKind::Open;
  if (arena().out_of_memory() || (opens && !open_groups_.push_back(index))) {
    tokens_.resize(at);
    return false;
  }
  if (!opens && !open_groups_.empty()) {
    const std::uint32_t opener = open_groups_.back();
    open_groups_.pop_back();
    token.partner = opener;
    tokens_[opener].partner = index;
  }
  return true;
}

bool TokenStream::push_delimiter(const Token& token) { return tokens_.push_back(token) && link(tokens_.size() - 1); }

bool TokenStream::append(TokenSlice tokens) {
  Token* to = tokens_.extend(tokens.size());
  if (to == nullptr) return false;
  // Copied one by one, which for the few tokens of most bindings costs less
  // than a call of `memcpy`, and each delimiter paired as it comes.
  for (const Token& token : tokens) {
    *to = token;
    if (token.is_delimiter() && !link(static_cast<std::size_t>(to - tokens_.data()))) return false;
    ++to;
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
