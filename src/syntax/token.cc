#include "syntax/token.h"

#include <atomic>
#include <utility>

namespace zorv {

// Tokens that share a text may be copied and dropped on different threads,
// as those of a static template would be, so the count is atomic.
struct OwnedText::Block {
  std::atomic<std::size_t> owners;
  const std::string text;
};

OwnedText::OwnedText(std::string text) : block_(new Block{{1}, std::move(text)}) {}

std::string_view OwnedText::view() const { return block_ == nullptr ? std::string_view() : block_->text; }

void OwnedText::retain() const noexcept { block_->owners.fetch_add(1, std::memory_order_relaxed); }

void OwnedText::release() noexcept {
  if (block_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
}

bool is_punctuation_character(char c) {
  static constexpr std::string_view kPunctuation = "!#$%&*+,-./:;<=>?@^|~";
  return kPunctuation.find(c) != std::string_view::npos;
}

std::size_t operator_length(std::string_view text) {
  static constexpr std::string_view kOperators[] = {
      "<<=", ">>=", "...", "..=", "::", "->", "=>", "==", "!=", "<=", ">=", "&&",
      "||",  "+=",  "-=",  "*=",  "/=", "%=", "^=", "&=", "|=", "<<", ">>", "..",
  };
  for (const std::string_view op : kOperators) {
    if (text.substr(0, op.size()) == op) return op.size();
  }
  return 1;
}

Token Token::ident(std::string_view text, Span span) {
  Token token;
  token.kind = TokenKind::Ident;
  token.text = text;
  token.span = span;
  return token;
}

Token Token::punct(char c, Spacing spacing, Span span) {
  static constexpr char kPunctuation[] = "!#$%&'*+,-./:;<=>?@^_`|~\\\"()[]{}";
  Token token;
  token.kind = TokenKind::Punct;
  token.spacing = spacing;
  // The text views a static table, so a punct never needs an owner.
  const std::string_view table(kPunctuation, sizeof(kPunctuation) - 1);
  const std::size_t at = table.find(c);
  token.text = at == std::string_view::npos ? std::string_view("?") : table.substr(at, 1);
  token.span = span;
  return token;
}

Token Token::literal(std::string_view text, Span span) {
  Token token;
  token.kind = TokenKind::Literal;
  token.text = text;
  token.span = span;
  return token;
}

Token Token::owned(TokenKind kind, std::string text, Span span) {
  Token token;
  token.kind = kind;
  token.owner = OwnedText(std::move(text));
  token.text = token.owner.view();
  token.span = span;
  return token;
}

void TokenStream::link(std::size_t at) {
  Token& token = tokens_[at];
  const auto index = static_cast<std::uint32_t>(at);
  if (token.kind == TokenKind::Open) {
    token.partner = index;
    open_groups_.push_back(index);
  } else if (token.kind == TokenKind::Close) {
    if (open_groups_.empty()) {
      token.partner = index;
    } else {
      const std::uint32_t opener = open_groups_.back();
      open_groups_.pop_back();
      token.partner = opener;
      tokens_[opener].partner = index;
    }
  }
}

void TokenStream::open(Delimiter delimiter, Span span) {
  Token token;
  token.kind = TokenKind::Open;
  token.delimiter = delimiter;
  token.span = span;
  push(std::move(token));
}

void TokenStream::close(Span span) {
  Token token;
  token.kind = TokenKind::Close;
  token.delimiter = open_groups_.empty() ? Delimiter::None : tokens_[open_groups_.back()].delimiter;
  token.span = span;
  push(std::move(token));
}

void TokenStream::append_many(TokenSlice tokens) {
  // Grown geometrically: an exact reserve per append would reallocate the
  // whole stream on every bound placeholder.
  const std::size_t needed = tokens_.size() + tokens.size();
  const std::size_t doubled = 2 * tokens_.capacity();
  if (needed > tokens_.capacity()) tokens_.reserve(needed > doubled ? needed : doubled);
  for (const Token& token : tokens) push(token);
}

void TokenStream::append_run(TokenSlice tokens, const std::uint32_t* delimiters, std::size_t delimiter_count) {
  const std::size_t first = tokens_.size();
  // `push_back` grows the stream geometrically by itself; a reserve of its
  // own would cost more than it saves on runs of a few tokens.
  for (const Token& token : tokens) tokens_.push_back(token);
  // In the order of the run, as `push` would pair them: a group that opens
  // and closes in the run leaves the open groups as they were.
  for (std::size_t i = 0; i < delimiter_count; ++i) {
    const std::size_t at = first + delimiters[i];
    Token& delimiter = tokens_[at];
    if (delimiter.partner == kOutsideRun) {
      link(at);
    } else {
      delimiter.partner = static_cast<std::uint32_t>(first + delimiter.partner);
    }
  }
}

void pair_run_delimiters(std::vector<Token>& tokens, std::size_t first, std::vector<std::uint32_t>& delimiters) {
  std::vector<std::uint32_t> open;  // the offsets of the groups the run has opened and not yet closed
  for (std::size_t at = first; at < tokens.size(); ++at) {
    Token& token = tokens[at];
    if (token.kind != TokenKind::Open && token.kind != TokenKind::Close) continue;
    const auto offset = static_cast<std::uint32_t>(at - first);
    delimiters.push_back(offset);
    token.partner = kOutsideRun;
    if (token.kind == TokenKind::Open) {
      open.push_back(offset);
    } else if (!open.empty()) {
      token.partner = open.back();
      tokens[first + open.back()].partner = offset;
      open.pop_back();
    }
  }
}

void mark_as_input(TokenStream& tokens) {
  std::uint32_t index = 0;
  for (Token& token : tokens.tokens_) token.span = Span::of_input(index++);
}

Delimiter delimiter_opened_by(char c) {
  for (const Delimiter d : {Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket}) {
    if (opening_character(d) == c) return d;
  }
  return Delimiter::None;
}

Delimiter delimiter_closed_by(char c) {
  for (const Delimiter d : {Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket}) {
    if (closing_character(d) == c) return d;
  }
  return Delimiter::None;
}

std::string_view kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident: return "Ident";
    case TokenKind::Punct: return "Punct";
    case TokenKind::Literal: return "Literal";
    case TokenKind::Open: return "Open";
    case TokenKind::Close: return "Close";
  }
  return "?";
}

std::string_view delimiter_name(Delimiter delimiter) {
  return delimiter == Delimiter::None ? "none" : pair_text(delimiter);
}

std::string to_rust_text(TokenSlice tokens) {
  std::string out;
  bool glue = true;  // no space before the first token or after a joint punct
  for (const Token& token : tokens) {
    std::string_view text = token.text;
    if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
      text = delimiter_text(token);
      if (text.empty()) continue;
    }
    if (!glue) out += ' ';
    out += text;
    glue = token.kind == TokenKind::Punct && token.spacing == Spacing::Joint;
  }
  return out;
}

}  // namespace zorv
