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
// a string the token co-owns through `owner`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
constexpr std::string_view opening_text(Delimiter d) {
  return d == Delimiter::None ? std::string_view() : std::string_view(delimiter_characters(d), 1);
}
/// `)`, `}` or `]`; empty for `None`.
constexpr std::string_view closing_text(Delimiter d) {
  return d == Delimiter::None ? std::string_view() : std::string_view(delimiter_characters(d) + 1, 1);
}
/// Both characters, as an empty group is written: `()`, `{}` or `[]`;
/// empty for `None`.
constexpr std::string_view pair_text(Delimiter d) {
  return d == Delimiter::None ? std::string_view() : std::string_view(delimiter_characters(d), 2);
}

/// The delimiter that `c` opens, or that it closes; `None` when it opens or
/// closes no group, as no character does an invisible one.
Delimiter delimiter_opened_by(char c);
Delimiter delimiter_closed_by(char c);

/// Whether `c` is a punctuation character of Rust text: one that is a punct
/// token by itself or in an operator. Delimiters and quotes are none.
bool is_punctuation_character(char c);

/// The length of the operator that `text` starts with, the longest that
/// does: 1 for a lone punctuation character, 3 for `<<=`. Rust text writes
/// an operator as single-character puncts of which all but the last are
/// joint (`::` is `:` joint, `:` alone), and a character that does not
/// belong to the same operator as the next one stays alone even when
/// punctuation follows (`>::` is `>` alone, `:` joint, `:` alone). Every
/// stage that reads Rust text splits it through this table.
std::size_t operator_length(std::string_view text);

/// Where a token's span comes from: the derive's call site, or the input
/// token with a given index.
class Span {
 public:
  static constexpr Span call_site() { return Span(kCallSite); }
  static constexpr Span of_input(std::uint32_t index) { return Span(index); }

  constexpr bool is_call_site() const { return value_ == kCallSite; }
  /// Only meaningful when `!is_call_site()`.
  constexpr std::uint32_t input_index() const { return value_; }

  constexpr bool operator==(Span other) const { return value_ == other.value_; }
  constexpr bool operator!=(Span other) const { return value_ != other.value_; }

 private:
  static constexpr std::uint32_t kCallSite = 0xFFFFFFFFu;
  constexpr explicit Span(std::uint32_t value) : value_(value) {}
  std::uint32_t value_;
};

/// Shared ownership of a text that the core made. It is one pointer wide,
/// half a `std::shared_ptr`, and copying or dropping one that owns nothing,
/// as almost every token's does, is a test of that pointer: tokens are
/// copied by the thousand.
class OwnedText {
 public:
  OwnedText() = default;
  explicit OwnedText(std::string text);
  OwnedText(const OwnedText& other) noexcept : block_(other.block_) {
    if (block_ != nullptr) retain();
  }
  OwnedText(OwnedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  OwnedText& operator=(OwnedText other) noexcept {
    Block* const kept = block_;
    block_ = other.block_;
    other.block_ = kept;
    return *this;
  }
  ~OwnedText() {
    if (block_ != nullptr) release();
  }

  /// The text, or nothing when this owns none.
  std::string_view view() const;

 private:
  struct Block;
  void retain() const noexcept;
  void release() noexcept;

  Block* block_ = nullptr;
};

/// What a token copies as it is, apart from its owner: the compiler copies
/// a block of plain fields with a few wide moves rather than field by field,
/// and tokens are copied by the thousand.
struct TokenFields {
  TokenKind kind = TokenKind::Ident;
  Spacing spacing = Spacing::Alone;           // Punct only
  Delimiter delimiter = Delimiter::None;      // Open and Close only
  std::string_view text;                      // Ident, Literal: source text; Punct: one character
  Span span = Span::call_site();
  std::uint32_t partner = 0;                  // Open and Close: index of the other delimiter
};

struct Token : TokenFields {
  OwnedText owner;                            // set when `text` points into a string of the core's

  static Token ident(std::string_view text, Span span = Span::call_site());
  static Token punct(char c, Spacing spacing, Span span = Span::call_site());
  static Token literal(std::string_view text, Span span = Span::call_site());
  /// A token whose text the token itself keeps alive.
  static Token owned(TokenKind kind, std::string text, Span span);

  bool is_ident(std::string_view word) const { return kind == TokenKind::Ident && text == word; }
  bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
  bool is_open(Delimiter d) const { return kind == TokenKind::Open && delimiter == d; }
  bool is_close(Delimiter d) const { return kind == TokenKind::Close && delimiter == d; }
  /// Open or Close of a none-delimited group, which macro fragments leave behind.
  bool is_invisible() const {
    return (kind == TokenKind::Open || kind == TokenKind::Close) && delimiter == Delimiter::None;
  }
};

/// How Rust text writes an `Open` or `Close` token: the opening or closing
/// character of its delimiter; nothing for an invisible group's.
constexpr std::string_view delimiter_text(const TokenFields& token) {
  return token.kind == TokenKind::Open ? opening_text(token.delimiter) : closing_text(token.delimiter);
}

/// A non-owning view of consecutive tokens.
class TokenSlice {
 public:
  TokenSlice() = default;
  TokenSlice(const Token* data, std::size_t size) : data_(data), size_(size) {}
  TokenSlice(const Token& one) : data_(&one), size_(1) {}  // NOLINT: a token is a slice of one

  const Token* begin() const { return data_; }
  const Token* end() const { return data_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Token& operator[](std::size_t i) const { return data_[i]; }

 private:
  const Token* data_ = nullptr;
  std::size_t size_ = 0;
};

/// The `partner` that `pair_run_delimiters` gives a delimiter whose partner
/// lies outside its run.
inline constexpr std::uint32_t kOutsideRun = 0xFFFFFFFFu;

/// Prepares a run of tokens that is appended many times, as a template's
/// runs are, so that where each delimiter's partner is gets found once: the
/// run is `tokens` from `first` on. Sets the `partner` of each of its
/// delimiters to the offset of the partner from `first`, or to
/// `kOutsideRun`, and appends the offsets of the delimiters from `first` to
/// `delimiters`, in their order. Appending the run (`append_run`) then pairs
/// through the stream's open groups only those whose partners lie outside it.
void pair_run_delimiters(std::vector<Token>& tokens, std::size_t first, std::vector<std::uint32_t>& delimiters);

/// An owned, growable token stream. Pushing tokens keeps the partner indices
/// of groups right, provided every `Open` is eventually matched by a `Close`.
class TokenStream {
 public:
  TokenStream() = default;

  void reserve(std::size_t n) { tokens_.reserve(n); }
  /// Appends one token. An `Open` starts a group and a `Close` ends the
  /// innermost open one; their `partner` fields are set here. Inline, for
  /// the templates push every token they write; only a delimiter takes a
  /// call, the one that pairs it.
  void push(const Token& token) {
    tokens_.push_back(token);
    if (is_delimiter(token.kind)) link_last();
  }
  void push(Token&& token) {
    const bool delimiter = is_delimiter(token.kind);
    tokens_.push_back(std::move(token));
    if (delimiter) link_last();
  }
  void push_ident(std::string_view text, Span span = Span::call_site()) { push(Token::ident(text, span)); }
  void push_punct(char c, Spacing spacing, Span span = Span::call_site()) {
    push(Token::punct(c, spacing, span));
  }
  void open(Delimiter delimiter, Span span = Span::call_site());
  void close(Span span = Span::call_site());
  /// Appends copies of `tokens`, as `push` would one by one: the runs of a
  /// template between its placeholders need not be balanced. Most bound
  /// placeholders are one token, which takes no call.
  void append(TokenSlice tokens) {
    if (tokens.size() == 1) {
      push(tokens[0]);
    } else {
      append_many(tokens);
    }
  }

  /// Appends copies of `tokens`, a run that `pair_run_delimiters` prepared,
  /// as `append` does, given the `delimiter_count` offsets of its delimiters
  /// that it gave, so that only those paired outside the run take a step of
  /// pairing.
  void append_run(TokenSlice tokens, const std::uint32_t* delimiters, std::size_t delimiter_count);

  const std::vector<Token>& tokens() const { return tokens_; }
  /// For tests that build streams the core never makes: writing through it
  /// can break the partners of delimiters, so the core itself never does.
  std::vector<Token>& mutable_tokens() { return tokens_; }
  TokenSlice slice() const { return TokenSlice(tokens_.data(), tokens_.size()); }
  TokenSlice slice(std::size_t first, std::size_t count) const {
    return TokenSlice(tokens_.data() + first, count);
  }
  operator TokenSlice() const { return slice(); }  // NOLINT: a stream is usable wherever a slice is
  std::size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  const Token& operator[](std::size_t i) const { return tokens_[i]; }
  /// True when every group that was opened has been closed.
  bool balanced() const { return open_groups_.empty(); }
  /// The index of the `Open` token of the innermost group not yet closed;
  /// only when the stream is not balanced.
  std::uint32_t innermost_open() const { return open_groups_.back(); }

 private:
  static bool is_delimiter(TokenKind kind) { return kind == TokenKind::Open || kind == TokenKind::Close; }
  void append_many(TokenSlice tokens);
  // Sets the partner indices of the delimiter just appended.
  void link_last() { link(tokens_.size() - 1); }
  // Pairs the delimiter at `index` through the open groups; every delimiter
  // before it must be paired already.
  void link(std::size_t index);

  friend void mark_as_input(TokenStream& tokens);

  std::vector<Token> tokens_;
  std::vector<std::uint32_t> open_groups_;
};

/// Gives every token the span of its own index, as the tokens of a derive's
/// input have. Used on lexed text that stands for input.
void mark_as_input(TokenStream& tokens);

/// The name of a token kind (`Ident`) and of a delimiter (`()`, `none`),
/// for token dumps.
std::string_view kind_name(TokenKind kind);
std::string_view delimiter_name(Delimiter delimiter);

/// Renders tokens as Rust text, one space between tokens unless a punct is
/// joint. For messages and debugging; not a pretty-printer.
std::string to_rust_text(TokenSlice tokens);

}  // namespace zorv
