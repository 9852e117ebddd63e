// The token model shared by every stage of the core.
//
// A token stream is flat: a group is an `Open` token, its contents and a
// `Close` token, and each delimiter knows the index of its partner. Flat
// streams let the parser, the templates and the bridge walk any nesting depth
// with loops instead of recursion.
//
// A token's text is a view. It points into storage that outlives the stream:
// the caller's input buffer, a template's static source, or, for the few
// texts the core makes itself (a decoded attribute value, an error message),
// the expansion's arena. So a token is a few plain fields that copy as
// bytes, and a stream is an array of them in the arena.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/small_types.h"

namespace zorv {

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Open, Close };
enum class Spacing : std::uint8_t { Alone, Joint };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };

/// How Rust text writes each delimiter, in the order of `Delimiter`: its
/// opening and its closing character. No text writes an invisible group
/// (`None`), whose characters are NUL. Every stage that reads or writes
/// delimiters as text spells them through this table.
inline constexpr char kDelimiterCharacters[][2] = {{'(', ')'}, {'{', '}'}, {'[', ']'}, {'\0', '\0'}};

constexpr const char* delimiter_characters(Delimiter d) { return kDelimiterCharacters[static_cast<std::size_t>(d)]; }
constexpr char opening_character(Delimiter d) { return delimiter_characters(d)[0]; }
constexpr char closing_character(Delimiter d) { return delimiter_characters(d)[1]; }

/// `(`, `{` or `[`; empty for `None`.
constexpr Text opening_text(Delimiter d) {
  return d == Delimiter::None ? Text() : Text(delimiter_characters(d), 1);
}
/// `)`, `}` or `]`; empty for `None`.
constexpr Text closing_text(Delimiter d) {
  return d == Delimiter::None ? Text() : Text(delimiter_characters(d) + 1, 1);
}
/// Both characters, as an empty group is written: `()`, `{}` or `[]`;
/// empty for `None`.
constexpr Text pair_text(Delimiter d) {
  return d == Delimiter::None ? Text() : Text(delimiter_characters(d), 2);
}

/// The delimiter that `c` opens, or that it closes; `None` when it opens or
/// closes no group, as no character does an invisible one.
constexpr Delimiter delimiter_opened_by(char c) {
  for (std::size_t d = 0; d < static_cast<std::size_t>(Delimiter::None); ++d) {
    if (kDelimiterCharacters[d][0] == c) return static_cast<Delimiter>(d);
  }
  return Delimiter::None;
}
constexpr Delimiter delimiter_closed_by(char c) {
  for (std::size_t d = 0; d < static_cast<std::size_t>(Delimiter::None); ++d) {
    if (kDelimiterCharacters[d][1] == c) return static_cast<Delimiter>(d);
  }
  return Delimiter::None;
}

/// Every character that a punct token holds: one that is a punct by itself
/// or in an operator, or the `'` of a lifetime, which Rust text writes
/// before an identifier. Delimiters and double quotes are none. The texts
/// of the puncts that `Token::punct` makes view this table.
inline constexpr char kPunctCharacters[] = "!#$%&'*+,-./:;<=>?@^|~";

/// Whether `c` is one of `kPunctCharacters`.
constexpr bool is_punct_character(char c) { return c != '\0' && Text(kPunctCharacters).find(c) != Text::npos; }

/// Whether `c` is a space, a tab, a line feed or a carriage return: the
/// whitespace that the core's own texts put between tokens, and what a
/// line continuation in a string literal skips.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The length of the operator that `text` starts with, the longest that
/// does: 1 for a lone punctuation character, 3 for `<<=`. Rust text writes
/// an operator as single-character puncts of which all but the last are
/// joint (`::` is `:` joint, `:` alone), and a character that does not
/// belong to the same operator as the next one stays alone even when
/// punctuation follows (`>::` is `>` alone, `:` joint, `:` alone). Every
/// stage that reads Rust text splits it through this function.
constexpr std::size_t operator_length(Text text) {
  // By the first character, the operators that start with it, longest
  // first: `<<=` `<<` `<=`, `>>=` `>>` `>=`, `...` `..=` `..`, `::`, `->`
  // `-=`, `=>` `==`, `!=`, `&&` `&=`, `||` `|=`, `+=`, `*=`, `/=`, `%=`, `^=`.
  const char* const at = text.data();
  const std::size_t size = text.size();
  const char first = size > 0 ? at[0] : '\0';
  const char second = size > 1 ? at[1] : '\0';
  const char third = size > 2 ? at[2] : '\0';
  switch (first) {
    case '<':
    case '>':
      if (second == first) return third == '=' ? 3 : 2;
      return second == '=' ? 2 : 1;
    case '.':
      if (second != '.') return 1;
      return third == '.' || third == '=' ? 3 : 2;
    case ':': return second == ':' ? 2 : 1;
    case '-': return second == '>' || second == '=' ? 2 : 1;
    case '=': return second == '>' || second == '=' ? 2 : 1;
    case '&':
    case '|': return second == first || second == '=' ? 2 : 1;
    case '!':
    case '+':
    case '*':
    case '/':
    case '%':
    case '^': return second == '=' ? 2 : 1;
    default: return 1;
  }
}

/// Where a token's span comes from: the derive's call site, or the input
/// token with a given index.
class Span {
 public:
  ZORV_ALWAYS_INLINE static constexpr Span call_site() { return Span(kCallSite); }
  ZORV_ALWAYS_INLINE static constexpr Span of_input(std::uint32_t index) { return Span(index); }

  ZORV_ALWAYS_INLINE constexpr bool is_call_site() const { return value_ == kCallSite; }
  /// Only meaningful when `!is_call_site()`.
  ZORV_ALWAYS_INLINE constexpr std::uint32_t input_index() const { return value_; }

  constexpr bool operator==(Span other) const { return value_ == other.value_; }
  constexpr bool operator!=(Span other) const { return value_ != other.value_; }

 private:
  static constexpr std::uint32_t kCallSite = 0xFFFFFFFFu;
  ZORV_ALWAYS_INLINE constexpr explicit Span(std::uint32_t value) : value_(value) {}
  std::uint32_t value_;
};

struct Token {
  TokenKind kind = TokenKind::Ident;
  Spacing spacing = Spacing::Alone;       // Punct only
  Delimiter delimiter = Delimiter::None;  // Open and Close only
  Span span = Span::call_site();
  std::uint32_t partner = 0;              // Open and Close: index of the other delimiter
  Text text;                              // Ident, Literal: source text; Punct: one character

  static constexpr Token ident(Text text, Span span = Span::call_site()) {
    return Token{TokenKind::Ident, Spacing::Alone, Delimiter::None, span, 0, text};
  }
  /// `c` must be a punct character (`is_punct_character`); the text views
  /// `kPunctCharacters`.
  static Token punct(char c, Spacing spacing, Span span = Span::call_site());
  static constexpr Token literal(Text text, Span span = Span::call_site()) {
    return Token{TokenKind::Literal, Spacing::Alone, Delimiter::None, span, 0, text};
  }
  static constexpr Token delimiter_token(TokenKind kind, Delimiter delimiter, Span span = Span::call_site()) {
    return Token{kind, Spacing::Alone, delimiter, span, 0, Text()};
  }

  bool is_ident(Text word) const { return kind == TokenKind::Ident && text == word; }
  bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
  bool is_open(Delimiter d) const { return kind == TokenKind::Open && delimiter == d; }
  bool is_close(Delimiter d) const { return kind == TokenKind::Close && delimiter == d; }
  ZORV_ALWAYS_INLINE bool is_delimiter() const { return kind == TokenKind::Open || kind == TokenKind::Close; }
  /// Open or Close of a none-delimited group, which macro fragments leave behind.
  bool is_invisible() const { return is_delimiter() && delimiter == Delimiter::None; }
};

/// How Rust text writes an `Open` or `Close` token: the opening or closing
/// character of its delimiter; nothing for an invisible group's.
constexpr Text delimiter_text(const Token& token) {
  return token.kind == TokenKind::Open ? opening_text(token.delimiter) : closing_text(token.delimiter);
}

/// A non-owning view of consecutive tokens.
class TokenSlice {
 public:
  TokenSlice() = default;
  TokenSlice(const Token* data, std::size_t size) : data_(data), size_(size) {}
  TokenSlice(const Token& one) : data_(&one), size_(1) {}  // NOLINT: a token is a slice of one

  ZORV_ALWAYS_INLINE const Token* begin() const { return data_; }
  ZORV_ALWAYS_INLINE const Token* end() const { return data_ + size_; }
  ZORV_ALWAYS_INLINE std::size_t size() const { return size_; }
  ZORV_ALWAYS_INLINE bool empty() const { return size_ == 0; }
  ZORV_ALWAYS_INLINE const Token& operator[](std::size_t i) const { return ZORV_ASSERT(i < size_), data_[i]; }
  /// The `count` tokens from `first` on.
  TokenSlice slice(std::size_t first, std::size_t count) const { return TokenSlice(data_ + first, count); }

 private:
  const Token* data_ = nullptr;
  std::size_t size_ = 0;
};

/// A growable token stream in an arena. Pushing tokens keeps the partner
/// indices of groups right, provided every `Open` is eventually matched by
/// a `Close`. Once the arena has run out of memory, a push that needs more
/// appends nothing, a token that fits in the room left is still appended,
/// and no delimiter is appended at all: the stream stays well formed as far
/// as it goes, and the expansion fails.
class TokenStream {
 public:
  explicit TokenStream(Arena& arena) : tokens_(arena), open_groups_(arena) {}

  ZORV_ALWAYS_INLINE Arena& arena() const { return tokens_.arena(); }
  bool reserve(std::size_t n) { return tokens_.reserve(n); }
  /// Appends one token. An `Open` starts a group and a `Close` ends the
  /// innermost open one; their `partner` fields are set here. False,
  /// appending nothing, when there is no memory.
  bool push(const Token& token) { return token.is_delimiter() ? push_delimiter(token) : tokens_.push_back(token); }
  bool push_ident(Text text, Span span = Span::call_site()) { return push(Token::ident(text, span)); }
  bool push_punct(char c, Spacing spacing, Span span = Span::call_site()) {
    return push(Token::punct(c, spacing, span));
  }
  bool open(Delimiter delimiter, Span span = Span::call_site()) {
    return push_delimiter(Token::delimiter_token(TokenKind::Open, delimiter, span));
  }
  /// Closes the innermost open group, with its delimiter; a group must be
  /// open, or have been refused for want of memory.
  bool close(Span span = Span::call_site()) {
    if (open_groups_.empty()) {
      ZORV_ASSERT(arena().out_of_memory());
      return false;
    }
    return push_delimiter(Token::delimiter_token(TokenKind::Close, tokens_[open_groups_.back()].delimiter, span));
  }
  /// Appends copies of `tokens`, as `push` would one by one: they need not
  /// be balanced.
  bool append(TokenSlice tokens);
  /// For a writer of many tokens at once, such as an instantiation: room
  /// for `count` tokens after the last, from the result on, or null when
  /// there is no memory. The writer appends what it wrote there with
  /// `appended`, and pairs the delimiters it writes itself: each `Open`
  /// with a `Close` of its own, partners of each other, and no `Close` of a
  /// group opened before.
  Token* room(std::size_t count) { return tokens_.room(count); }
  ZORV_ALWAYS_INLINE void appended(const Token* end) { tokens_.appended(end); }

  TokenSlice slice() const { return TokenSlice(tokens_.data(), tokens_.size()); }
  TokenSlice slice(std::size_t first, std::size_t count) const {
    return TokenSlice(tokens_.data() + first, count);
  }
  operator TokenSlice() const { return slice(); }  // NOLINT: a stream is usable wherever a slice is
  ZORV_ALWAYS_INLINE std::size_t size() const { return tokens_.size(); }
  ZORV_ALWAYS_INLINE bool empty() const { return tokens_.empty(); }
  ZORV_ALWAYS_INLINE const Token& operator[](std::size_t i) const { return tokens_[i]; }
  const Token& back() const { return tokens_.back(); }
  /// True when every group that was opened has been closed.
  bool balanced() const { return open_groups_.empty(); }
  /// The index of the `Open` token of the innermost group not yet closed;
  /// only when the stream is not balanced.
  std::uint32_t innermost_open() const { return ZORV_ASSERT(!open_groups_.empty()), open_groups_.back(); }

 private:
  // `push` of an `Open` or a `Close`, which pairs it: apart from `push`,
  // which this header defines for its callers, as few tokens are delimiters.
  bool push_delimiter(const Token& token);
  // Sets the partner indices of the delimiter at `at`, when the delimiters
  // before it are paired; false, taking back the tokens from `at` on, when
  // memory has run out.
  bool link(std::size_t at);

  friend void mark_as_input(TokenStream& tokens);

  Array<Token> tokens_;
  Array<std::uint32_t> open_groups_;
};

/// Gives every token the span of its own index, as the tokens of a derive's
/// input have. Used on lexed text that stands for input.
void mark_as_input(TokenStream& tokens);

/// The name of a token kind (`Ident`) and of a delimiter (`()`, `none`),
/// for token dumps.
Text kind_name(TokenKind kind);
Text delimiter_name(Delimiter delimiter);

}  // namespace zorv
