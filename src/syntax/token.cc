#include "syntax/token.h"

namespace zorv {
namespace {

constexpr Delimiter kVisibleDelimiters[] = {Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket};

}  // namespace

std::size_t operator_length(Text text) {
  static constexpr Text kOperators[] = {
      "<<=", ">>=", "...", "..=", "::", "->", "=>", "==", "!=", "<=", ">=", "&&",
      "||",  "+=",  "-=",  "*=",  "/=", "%=", "^=", "&=", "|=", "<<", ">>", "..",
  };
  for (const Text op : kOperators) {
    if (text.starts_with(op)) return op.size();
  }
  return 1;
}

Token Token::punct(char c, Spacing spacing, Span span) {
  Token token;
  token.kind = TokenKind::Punct;
  token.spacing = spacing;
  const std::size_t at = Text(kPunctCharacters).find(c);
  token.text = at == Text::npos ? Text("?") : Text(kPunctCharacters + at, 1);
  token.span = span;
  return token;
}

bool TokenStream::link_last() {
  const std::size_t at = tokens_.size() - 1;
  Token& token = tokens_[at];
  const auto index = static_cast<std::uint32_t>(at);
  token.partner = index;
  if (token.kind == TokenKind::Open) {
    if (!open_groups_.push_back(index)) {
      tokens_.pop_back();
      return false;
    }
  } else if (!open_groups_.empty()) {
    const std::uint32_t opener = open_groups_.back();
    open_groups_.pop_back();
    token.partner = opener;
    tokens_[opener].partner = index;
  }
  return true;
}

bool TokenStream::open(Delimiter delimiter, Span span) {
  return push(Token::delimiter_token(TokenKind::Open, delimiter, span));
}

bool TokenStream::close(Span span) {
  const Delimiter delimiter = open_groups_.empty() ? Delimiter::None : tokens_[open_groups_.back()].delimiter;
  return push(Token::delimiter_token(TokenKind::Close, delimiter, span));
}

bool TokenStream::append(TokenSlice tokens) {
  // One reserve for all of them, grown geometrically as `push_back` does:
  // an exact reserve per append would copy the whole stream every time.
  const std::size_t needed = tokens_.size() + tokens.size();
  if (!tokens_.reserve(needed > 2 * tokens_.size() ? needed : 2 * tokens_.size())) return false;
  for (const Token& token : tokens) {
    if (!push(token)) return false;
  }
  return true;
}

void mark_as_input(TokenStream& tokens) {
  std::uint32_t index = 0;
  for (Token& token : tokens.tokens_) token.span = Span::of_input(index++);
}

Delimiter delimiter_opened_by(char c) {
  for (const Delimiter d : kVisibleDelimiters) {
    if (opening_character(d) == c) return d;
  }
  return Delimiter::None;
}

Delimiter delimiter_closed_by(char c) {
  for (const Delimiter d : kVisibleDelimiters) {
    if (closing_character(d) == c) return d;
  }
  return Delimiter::None;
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

bool append_rust_text(TextBuilder& out, TokenSlice tokens) {
  bool glue = true;  // no space before the first token or after a joint punct
  for (const Token& token : tokens) {
    const Text text = token.is_delimiter() ? delimiter_text(token) : token.text;
    if (text.empty()) continue;
    if (!glue && !out.append(' ')) return false;
    if (!out.append(text)) return false;
    glue = token.kind == TokenKind::Punct && token.spacing == Spacing::Joint;
  }
  return true;
}

}  // namespace zorv
