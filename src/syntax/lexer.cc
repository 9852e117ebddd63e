#include "syntax/lexer.h"

#include "syntax/literal.h"
#include "syntax/message.h"

namespace zorv {
namespace {

constexpr std::size_t kNone = Text::npos;
// Rust caps the `#` symbols around a raw string at 255.
constexpr std::size_t kMaxRawStringHashes = 255;

enum class DocStyle { None, Outer, Inner };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every byte of a multi-byte UTF-8 character counts as an identifier
// character, so identifiers in any script pass through without a Unicode
// table.
bool is_ident_start_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte >= 0x80;
}

// The offset of the end of the line that `from` is on: its `\n`, or the end
// of the text.
std::size_t line_end(Text text, std::size_t from) {
  const std::size_t newline = text.find('\n', from);
  return newline == kNone ? text.size() : newline;
}

// The byte length of the whitespace character at `at`, or 0. Besides the
// blanks of the core's own texts Rust counts the vertical tab, the form
// feed, U+0085, U+200E, U+200F, U+2028 and U+2029.
std::size_t whitespace_length(Text text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (is_blank(text[at]) || text[at] == '\v' || text[at] == '\f') return 1;
  const Text rest = text.substr(at);
  if (rest.starts_with("\xC2\x85")) return 2;
  if (rest.size() >= 3 && rest.starts_with("\xE2\x80")) {
    const auto last = static_cast<unsigned char>(rest[2]);
    if (last == 0x8E || last == 0x8F || last == 0xA8 || last == 0xA9) return 3;
  }
  return 0;
}

// The offset just past the `*/` that closes the block comment opening at
// `start`, or kNone when it is unterminated. Block comments nest.
std::size_t block_comment_end(Text text, std::size_t start) {
  std::size_t depth = 1;
  std::size_t i = start + 2;
  while (i + 1 < text.size()) {
    if (text[i] == '/' && text[i + 1] == '*') {
      ++depth;
      i += 2;
    } else if (text[i] == '*' && text[i + 1] == '/') {
      if (--depth == 0) return i + 2;
      i += 2;
    } else {
      ++i;
    }
  }
  return kNone;
}

// `comment` is a whole line comment, from `//` up to the end of the line.
// `////...` is an ordinary comment.
DocStyle line_comment_style(Text comment) {
  if (comment.size() > 2 && comment[2] == '!') return DocStyle::Inner;
  if (comment.size() > 2 && comment[2] == '/' && (comment.size() == 3 || comment[3] != '/')) {
    return DocStyle::Outer;
  }
  return DocStyle::None;
}

// `comment` is a whole, terminated block comment, so it has at least four
// bytes. `/***...` and the empty `/**/` are ordinary comments.
DocStyle block_comment_style(Text comment) {
  if (comment[2] == '!') return DocStyle::Inner;
  if (comment[2] == '*' && comment[3] != '*' && comment[3] != '/') return DocStyle::Outer;
  return DocStyle::None;
}

// The length of the shebang line that `text` starts with, or 0. A leading
// `#!` is an inner attribute rather than a shebang when the next token, past
// whitespace and ordinary comments, is `[`.
std::size_t shebang_length(Text text) {
  if (!text.starts_with("#!")) return 0;
  std::size_t i = 2;
  while (i < text.size()) {
    if (const std::size_t width = whitespace_length(text, i)) {
      i += width;
      continue;
    }
    const Text rest = text.substr(i);
    if (rest.starts_with("//")) {
      const std::size_t end = line_end(text, i);
      if (line_comment_style(text.substr(i, end - i)) != DocStyle::None) break;
      i = end;
      continue;
    }
    if (rest.starts_with("/*")) {
      const std::size_t end = block_comment_end(text, i);
      if (end == kNone || block_comment_style(text.substr(i, end - i)) != DocStyle::None) break;
      i = end;
      continue;
    }
    break;
  }
  if (i < text.size() && text[i] == '[') return 0;
  return line_end(text, 0);
}

// The character `c` as a view of it, to quote in a message.
Text character(const char& c) { return Text(&c, 1); }

Text unexpected_character(Arena& arena, const char& c) {
  const auto byte = static_cast<unsigned char>(c);
  // A backtick inside backticks is escaped so the message stays readable.
  if (c == '`') return "unexpected character `\\``";
  if (byte >= 0x20 && byte < 0x7F) return build_message(arena, {"unexpected character `", character(c), "`"});
  // Only ASCII control characters get here: other bytes start identifiers,
  // and none is above 0x7F.
  const auto hex_digit = [](unsigned value) { return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10); };
  const char code[] = {hex_digit(byte >> 4), hex_digit(byte & 0xF)};
  return build_message(arena, {"unexpected character U+00", Text(code, sizeof code)});
}

class Lexer {
 public:
  Lexer(Context& context, Text source, LexedSource& out)
      : context_(context), arena_(context.arena()), source_(source), out_(out) {}

  void run();

 private:
  // The byte at `i`, or '\0' past the end; callers only compare it against
  // characters that are meaningful to them.
  char at(std::size_t i) const { return i < source_.size() ? source_[i] : '\0'; }

  // Records `offset` as the start of every token pushed since the last call.
  // Most lexemes are one token and get their start from `run`; the ones that
  // push several tokens call this after each.
  void starting_at(std::size_t offset);
  bool ident_start_at(std::size_t i) const;
  bool ident_continue_at(std::size_t i) const { return is_digit(at(i)) || ident_start_at(i); }
  std::size_t identifier_end(std::size_t i) const;

  // Any literal may be followed directly by an identifier, its suffix.
  std::size_t suffix_end(std::size_t i) const { return ident_start_at(i) ? identifier_end(i) : i; }

  bool fail(Text message, std::size_t offset);
  bool literal(std::size_t start, std::size_t end);
  bool skip_trivia();
  void line_comment();
  bool block_comment();
  void doc_attribute(DocStyle style, Text text);
  bool token();
  bool open_group(Delimiter delimiter);
  bool close_group(Delimiter closed);
  bool word();
  bool string(std::size_t start, std::size_t quote);
  bool raw_string(std::size_t start, std::size_t hashes_start);
  bool char_literal(std::size_t start, std::size_t quote);
  bool quote();
  bool starts_fraction(std::size_t i) const;
  std::size_t decimal_digits_end(std::size_t i) const;
  bool exponent(std::size_t& i);
  bool number();
  bool prefixed_integer(std::size_t start, int radix);
  bool punctuation();

  Context& context_;
  Arena& arena_;
  Text source_;
  std::size_t pos_ = 0;
  LexedSource& out_;
  TokenStream& tokens_ = out_.tokens;
};

void Lexer::run() {
  if (source_.size() >= 0xFFFFFFFFu) {
    fail("the source is too long: 4 GiB or more", 0);
    return;
  }
  if (source_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  pos_ += shebang_length(source_.substr(pos_));
  while (skip_trivia() && pos_ < source_.size() && !context_.failed()) {
    const std::size_t start = pos_;
    if (!token()) break;
    starting_at(start);
  }
  if (!context_.failed() && !tokens_.balanced()) {
    const std::uint32_t opener = tokens_.innermost_open();
    fail(build_message(arena_, {"unclosed delimiter `", opening_text(tokens_[opener].delimiter), "`"}),
         out_.offsets[opener]);
  }
  if (context_.failed()) {
    tokens_ = TokenStream(arena_);
    out_.offsets.clear();
  }
}

bool Lexer::ident_start_at(std::size_t i) const {
  return is_ident_start_byte(at(i)) && whitespace_length(source_, i) == 0;
}

std::size_t Lexer::identifier_end(std::size_t i) const {
  while (ident_continue_at(i)) ++i;
  return i;
}

void Lexer::starting_at(std::size_t offset) {
  while (out_.offsets.size() < tokens_.size() && out_.offsets.push_back(static_cast<std::uint32_t>(offset))) {
  }
}

bool Lexer::fail(Text message, std::size_t offset) {
  if (!context_.failed()) out_.error_offset = offset;
  context_.reject(Diagnostic{message});
  return false;
}

bool Lexer::literal(std::size_t start, std::size_t end) {
  tokens_.push(Token::literal(source_.substr(start, end - start)));
  pos_ = end;
  return true;
}

// Skips whitespace and comments, turning doc comments into attributes.
bool Lexer::skip_trivia() {
  while (pos_ < source_.size()) {
    if (const std::size_t width = whitespace_length(source_, pos_)) {
      pos_ += width;
    } else if (source_.substr(pos_).starts_with("//")) {
      line_comment();
    } else if (source_.substr(pos_).starts_with("/*")) {
      if (!block_comment()) return false;
    } else {
      break;
    }
  }
  return true;
}

void Lexer::line_comment() {
  const std::size_t start = pos_;
  const std::size_t end = line_end(source_, pos_);
  const Text comment = source_.substr(pos_, end - pos_);
  pos_ = end;
  const DocStyle style = line_comment_style(comment);
  if (style == DocStyle::None) return;
  Text text = comment.substr(3);
  // A CRLF line ending leaves its CR out of the doc text.
  if (text.ends_with("\r")) text = text.substr(0, text.size() - 1);
  doc_attribute(style, text);
  starting_at(start);
}

bool Lexer::block_comment() {
  const std::size_t start = pos_;
  const std::size_t end = block_comment_end(source_, pos_);
  if (end == kNone) return fail("unterminated block comment", pos_);
  const Text comment = source_.substr(pos_, end - pos_);
  pos_ = end;
  const DocStyle style = block_comment_style(comment);
  if (style != DocStyle::None) doc_attribute(style, comment.substr(3, comment.size() - 5));
  starting_at(start);
  return true;
}

void Lexer::doc_attribute(DocStyle style, Text text) {
  tokens_.push_punct('#', Spacing::Alone);
  if (style == DocStyle::Inner) tokens_.push_punct('!', Spacing::Alone);
  tokens_.open(Delimiter::Bracket);
  tokens_.push_ident("doc");
  tokens_.push_punct('=', Spacing::Alone);
  tokens_.push(Token::literal(encode_string_literal(arena_, text)));
  tokens_.close();
}

bool Lexer::token() {
  const char c = source_[pos_];
  if (const Delimiter opened = delimiter_opened_by(c); opened != Delimiter::None) return open_group(opened);
  if (const Delimiter closed = delimiter_closed_by(c); closed != Delimiter::None) return close_group(closed);
  switch (c) {
    case '\'': return quote();
    case '"': return string(pos_, pos_);
    default: break;
  }
  if (is_digit(c)) return number();
  if (ident_start_at(pos_)) return word();
  if (is_punct_character(c)) return punctuation();
  return fail(unexpected_character(arena_, c), pos_);
}

bool Lexer::open_group(Delimiter delimiter) {
  tokens_.open(delimiter);
  ++pos_;
  return true;
}

bool Lexer::close_group(Delimiter closed) {
  if (tokens_.balanced()) {
    return fail(build_message(arena_, {"unexpected closing delimiter `", closing_text(closed), "`"}), pos_);
  }
  const Delimiter expected = tokens_[tokens_.innermost_open()].delimiter;
  if (closed != expected) {
    return fail(build_message(arena_, {"mismatched closing delimiter: expected `", closing_text(expected), "`, found `",
                             closing_text(closed), "`"}),
                pos_);
  }
  tokens_.close();
  ++pos_;
  return true;
}

// An identifier, a raw identifier, or a literal with a one- or two-letter
// prefix (`r"`, `b'`, `b"`, `br"`, `c"`, `cr"`).
bool Lexer::word() {
  const std::size_t start = pos_;
  const char first = source_[pos_];
  const char second = at(pos_ + 1);
  const bool two_letter_raw = (first == 'b' || first == 'c') && second == 'r' &&
                              (at(pos_ + 2) == '"' || at(pos_ + 2) == '#');
  if (first == 'r' && second == '#' && ident_start_at(pos_ + 2)) {
    const std::size_t end = identifier_end(pos_ + 2);
    tokens_.push_ident(source_.substr(start, end - start));
    pos_ = end;
    return true;
  }
  if (first == 'r' && (second == '#' || second == '"')) return raw_string(start, pos_ + 1);
  if (two_letter_raw) return raw_string(start, pos_ + 2);
  if (first == 'b' && second == '\'') return char_literal(start, pos_ + 1);
  if ((first == 'b' || first == 'c') && second == '"') return string(start, pos_ + 1);
  const std::size_t end = identifier_end(pos_);
  tokens_.push_ident(source_.substr(start, end - start));
  pos_ = end;
  return true;
}

// `quote` is the opening `"`; a backslash escapes whatever follows it.
bool Lexer::string(std::size_t start, std::size_t quote) {
  std::size_t i = quote + 1;
  while (i < source_.size()) {
    const char c = source_[i];
    if (c == '"') return literal(start, suffix_end(i + 1));
    i += c == '\\' ? 2 : 1;
  }
  return fail("unterminated string literal", start);
}

// `hashes_start` is just past the `r`.
bool Lexer::raw_string(std::size_t start, std::size_t hashes_start) {
  std::size_t i = hashes_start;
  while (at(i) == '#') ++i;
  const std::size_t hashes = i - hashes_start;
  if (at(i) != '"') return fail("expected `\"` after the `#` symbols of a raw string literal", i);
  if (hashes > kMaxRawStringHashes) {
    return fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", start);
  }
  std::size_t search_from = i + 1;
  while (true) {
    const std::size_t quote = source_.find('"', search_from);
    if (quote == kNone) return fail("unterminated raw string literal", start);
    std::size_t end = quote + 1;
    while (end - quote - 1 < hashes && at(end) == '#') ++end;
    if (end - quote - 1 == hashes) return literal(start, suffix_end(end));
    // The `#` symbols just passed cannot start a closing quote.
    search_from = end;
  }
}

// A character or byte literal; `quote` is its opening `'`. As in Rust, a
// newline or `/` ends the search for the closing quote early, so that an
// unterminated literal does not swallow the rest of the file.
bool Lexer::char_literal(std::size_t start, std::size_t quote) {
  std::size_t i = quote + 1;
  if (at(i + 1) == '\'' && at(i) != '\\') return literal(start, suffix_end(i + 2));
  while (i < source_.size()) {
    const char c = source_[i];
    if (c == '\'') return literal(start, suffix_end(i + 1));
    if (c == '/' || (c == '\n' && at(i + 1) != '\'')) break;
    i += c == '\\' ? 2 : 1;
  }
  return fail("unterminated character literal", start);
}

// A `'` starts a lifetime (or label) when an identifier follows that is not
// closed by another `'`; otherwise it starts a character literal.
bool Lexer::quote() {
  const std::size_t start = pos_;
  const bool may_be_lifetime =
      at(pos_ + 2) != '\'' && (ident_start_at(pos_ + 1) || is_digit(at(pos_ + 1)));
  if (!may_be_lifetime) return char_literal(start, start);
  const std::size_t end = identifier_end(pos_ + 1);
  if (at(end) == '\'') return literal(start, suffix_end(end + 1));
  if (is_digit(at(pos_ + 1))) return fail("lifetimes cannot start with a number", start);
  tokens_.push_punct('\'', Spacing::Joint);
  starting_at(start);
  tokens_.push_ident(source_.substr(pos_ + 1, end - pos_ - 1));
  starting_at(start + 1);
  pos_ = end;
  return true;
}

// A `.` continues a number unless another `.` follows (a range) or an
// identifier does (a field access or method call).
bool Lexer::starts_fraction(std::size_t i) const {
  return at(i) == '.' && at(i + 1) != '.' && !ident_start_at(i + 1);
}

std::size_t Lexer::decimal_digits_end(std::size_t i) const {
  while (is_digit(at(i)) || at(i) == '_') ++i;
  return i;
}

// `i` is at the `e` or `E`; moves it past the exponent.
bool Lexer::exponent(std::size_t& i) {
  const std::size_t e = i++;
  if (at(i) == '+' || at(i) == '-') ++i;
  // Underscores may come before the first digit.
  while (at(i) == '_') ++i;
  const bool has_digit = is_digit(at(i));
  i = decimal_digits_end(i);
  return has_digit || fail("expected at least one digit in exponent", e);
}

bool Lexer::number() {
  const std::size_t start = pos_;
  int radix = 10;
  if (source_[pos_] == '0') {
    switch (at(pos_ + 1)) {
      case 'b': radix = 2; break;
      case 'o': radix = 8; break;
      case 'x': radix = 16; break;
      default: break;
    }
  }
  if (radix != 10) return prefixed_integer(start, radix);
  std::size_t i = decimal_digits_end(pos_);
  if (starts_fraction(i)) {
    ++i;
    if (is_digit(at(i))) {
      i = decimal_digits_end(i);
      if ((at(i) == 'e' || at(i) == 'E') && !exponent(i)) return false;
    }
  } else if ((at(i) == 'e' || at(i) == 'E') && !exponent(i)) {
    return false;
  }
  return literal(start, suffix_end(i));
}

// `0b`, `0o` or `0x` and digits. Binary and octal numbers take decimal
// digits, so that a digit too large for the base is reported rather than
// taken for the start of a suffix.
bool Lexer::prefixed_integer(std::size_t start, int radix) {
  std::size_t i = start + 2;
  bool has_digit = false;
  for (; i < source_.size(); ++i) {
    const char c = source_[i];
    if (c == '_') continue;
    if (!is_digit(c) && !(radix == 16 && is_hex_digit(c))) break;
    if (radix != 16 && c - '0' >= radix) {
      // Only binary and octal digits can be too large: hexadecimal ones end the number.
      return fail(build_message(arena_, {"invalid digit for a base ", radix == 2 ? "2" : "8", " literal"}), i);
    }
    has_digit = true;
  }
  if (!has_digit) return fail("no valid digits found for number", start);
  const bool exponent_follows = radix != 16 && (at(i) == 'e' || at(i) == 'E');
  if (starts_fraction(i) || exponent_follows) {
    const Text base_name = radix == 2 ? Text("binary") : radix == 8 ? Text("octal") : Text("hexadecimal");
    return fail(build_message(arena_, {base_name, " float literal is not supported"}), i);
  }
  return literal(start, suffix_end(i));
}

// One operator, as single-character puncts: all but the last are joint.
bool Lexer::punctuation() {
  const std::size_t length = operator_length(source_.substr(pos_));
  for (std::size_t k = 0; k < length; ++k) {
    tokens_.push_punct(source_[pos_ + k], k + 1 < length ? Spacing::Joint : Spacing::Alone);
    starting_at(pos_ + k);
  }
  pos_ += length;
  return true;
}

}  // namespace

LexedSource lex(Context& context, Text source) {
  LexedSource lexed(context.arena());
  if (!context.failed()) Lexer(context, source, lexed).run();
  return lexed;
}

}  // namespace zorv
