// Instantiating a template lexes its text into the output as it goes: one
// pass over the characters, a table of character classes to tell what
// starts where, and tokens written in place, with no stream of the
// template's own in between. The tokens it spells view the template's text,
// which is static; the tokens of a binding are copied with their spans.
//
// A template's text is the core's own and needs only identifiers,
// lifetimes, decimal integers, punctuation and groups, between blanks. So
// that every text this takes lexes as the host lexes it, it refuses whatever
// else could stand there: a word right before a quote or a `#` (the prefix
// of a literal or a raw identifier), an integer right before a `.` that is
// no field access (a float), a comment and a shebang line. The tools' lexer
// (`lexer.h`) reads all of Rust text.
//
// The faults of the text itself end the instantiation where they stand. A
// placeholder without a binding only spells nothing, so that a fault of the
// text further on still wins: which placeholders lack a binding, and which
// bindings no placeholder took, is told at the end.
#include "syntax/template.h"

#include <cstdint>

#include "syntax/message.h"

namespace zorv {
namespace {

enum CharacterClass : std::uint8_t {
  kOther,  // what no template holds: quotes, backslashes, control and non-ASCII bytes
  kBlank,
  kLetter,  // and `_`: what starts an identifier
  kDigit,
  kPunct,
  kOpen,
  kClose,
  kLifetime,  // `'`
  kDollar,
};

struct CharacterClasses {
  CharacterClass of[256];
};

constexpr CharacterClasses character_classes() {
  CharacterClasses classes{};
  for (int c = 0; c < 256; ++c) {
    const char character = static_cast<char>(c);
    CharacterClass& of = classes.of[c];
    if (is_blank(character)) {
      of = kBlank;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      of = kLetter;
    } else if (c >= '0' && c <= '9') {
      of = kDigit;
    } else if (c == '\'') {
      of = kLifetime;
    } else if (c == '$') {
      of = kDollar;
    } else if (c == '(' || c == '[' || c == '{') {
      of = kOpen;
    } else if (c == ')' || c == ']' || c == '}') {
      of = kClose;
    } else if (is_punct_character(character)) {
      of = kPunct;
    }
  }
  return classes;
}

constexpr CharacterClasses kClasses = character_classes();

constexpr CharacterClass class_of(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
constexpr bool is_word_character(char c) { return class_of(c) == kLetter || class_of(c) == kDigit; }

// The start of a template's text on one line, for a message.
Text excerpt(Arena& arena, Text text) {
  constexpr std::size_t kLongest = 60;
  TextBuilder out(arena);
  for (const char c : text) {
    const bool blank = is_blank(c);
    if (blank && (out.size() == 0 || out.text().back() == ' ')) continue;
    if (out.size() == kLongest) {
      out.append("...");
      return out.text();
    }
    out.append(blank ? ' ' : c);
  }
  const Text excerpt = out.text();
  return excerpt.ends_with(" ") ? excerpt.substr(0, excerpt.size() - 1) : excerpt;
}

// Records the fault of the template `text` that `parts` tell, with the
// template's name before them.
template <std::size_t N>
void template_fault(Context& context, Text text, const Text (&parts)[N]) {
  Text message[N + 3] = {"the template `", excerpt(context.arena(), text), "` "};
  for (std::size_t i = 0; i < N; ++i) message[i + 3] = parts[i];
  context.fault(build_message(context.arena(), message));
}

// One instantiation: the template's text lexed into `out` with the
// placeholders replaced.
class Instantiation {
 public:
  Instantiation(Context& context, Text text, TokenStream& out, const Binding* bindings, std::size_t count, Span span)
      : context_(context), text_(text), out_(out), bindings_(bindings), count_(count), span_(span) {}

  void run();

 private:
  // Each records a fault of the template and returns false.
  template <std::size_t N>
  bool fault(const Text (&parts)[N]) {
    template_fault(context_, text_, parts);
    return false;
  }
  bool does_not_lex(Text what) { return fault({"does not lex: ", what}); }

  bool word(std::size_t& at);
  bool close(std::size_t at);
  bool lifetime(std::size_t at);
  bool punctuation(std::size_t& at);
  bool placeholder(std::size_t& at);
  void push(TokenKind kind, Text text, Spacing spacing = Spacing::Alone) {
    out_.push(Token{kind, spacing, Delimiter::None, span_, 0, text});
  }
  // What no placeholder or binding told while the text was lexed.
  void check_bindings();

  Context& context_;
  const Text text_;
  TokenStream& out_;
  const Binding* const bindings_;
  const std::size_t count_;
  const Span span_;
  std::size_t depth_ = 0;     // the groups of the text open in `out_`
  std::uint32_t taken_ = 0;   // a bit for each binding that a placeholder took
  // The names of the placeholders without a binding, the first ones only:
  // one more than every binding could serve tells that the text names too
  // many for an instantiation.
  Text unbound_[Template::kMaxBindings + 1];
  std::size_t unbound_count_ = 0;
};

void Instantiation::run() {
  const std::size_t size = text_.size();
  std::size_t at = 0;
  while (at < size) {
    const char c = text_[at];
    bool lexed = true;
    switch (class_of(c)) {
      case kBlank: ++at; break;
      case kLetter:
      case kDigit: lexed = word(at); break;
      case kPunct: lexed = punctuation(at); break;
      case kOpen:
        ++depth_;
        out_.open(delimiter_opened_by(c), span_);
        ++at;
        break;
      case kClose: lexed = close(at++); break;
      case kLifetime: lexed = lifetime(at++); break;
      case kDollar: lexed = placeholder(at); break;
      case kOther: lexed = does_not_lex(build_message(context_.arena(), {"templates take no `", text_.substr(at, 1), "`"}));
    }
    if (!lexed) return;
  }
  if (depth_ != 0) {
    does_not_lex(build_message(context_.arena(), {"unclosed delimiter `", opening_text(out_[out_.innermost_open()].delimiter), "`"}));
    return;
  }
  check_bindings();
}

bool Instantiation::word(std::size_t& at) {
  const std::size_t start = at;
  while (at < text_.size() && is_word_character(text_[at])) ++at;
  const Text word = text_.substr(start, at - start);
  const char next = at < text_.size() ? text_[at] : '\0';
  if (next == '"' || next == '\'' || next == '#') {
    return does_not_lex(build_message(context_.arena(), {"`", word, text_.substr(at, 1),
                                 "` may start a prefixed literal or a raw identifier, which templates do not take"}));
  }
  if (class_of(word[0]) == kLetter) {
    push(TokenKind::Ident, word);
    return true;
  }
  for (const char digit : word) {
    if (class_of(digit) != kDigit) {
      return does_not_lex(build_message(context_.arena(), {"`", word, "` is no decimal integer, the one literal templates take"}));
    }
  }
  if (next == '.' && !(at + 1 < text_.size() && class_of(text_[at + 1]) == kLetter)) {
    return does_not_lex(build_message(context_.arena(), {"`", word, ".` starts a float, which templates do not take"}));
  }
  push(TokenKind::Literal, word);
  return true;
}

bool Instantiation::close(std::size_t at) {
  const Text here = text_.substr(at, 1);
  if (depth_ == 0) return does_not_lex(build_message(context_.arena(), {"unexpected closing delimiter `", here, "`"}));
  const Delimiter expected = out_.balanced() ? Delimiter::None : out_[out_.innermost_open()].delimiter;
  if (delimiter_closed_by(here[0]) != expected) {
    return does_not_lex(build_message(
        context_.arena(), {"mismatched closing delimiter: expected `", closing_text(expected), "`, found `", here, "`"}));
  }
  --depth_;
  out_.close(span_);
  return true;
}

// A lifetime: a joint `'` before its name, which the word after it pushes;
// a character literal would have a closing `'`.
bool Instantiation::lifetime(std::size_t at) {
  std::size_t end = at + 1;
  while (end < text_.size() && is_word_character(text_[end])) ++end;
  if (end == at + 1 || class_of(text_[at + 1]) != kLetter || (end < text_.size() && text_[end] == '\'')) {
    return does_not_lex("templates take no character literals");
  }
  push(TokenKind::Punct, text_.substr(at, 1), Spacing::Joint);
  return true;
}

// One operator, as single-character puncts of which all but the last are
// joint. Most puncts of a template stand by themselves, before a blank or
// a word: only a punct before another needs the table of operators.
bool Instantiation::punctuation(std::size_t& at) {
  const char c = text_[at];
  const char next = at + 1 < text_.size() ? text_[at + 1] : '\0';
  if (c == '/' && (next == '/' || next == '*')) return does_not_lex("templates take no comments");
  if (at == 0 && c == '#' && next == '!') return does_not_lex("templates take no shebang line");
  const std::size_t length = class_of(next) == kPunct ? operator_length(text_.substr(at)) : 1;
  for (std::size_t k = 0; k < length; ++k) {
    push(TokenKind::Punct, text_.substr(at + k, 1), k + 1 < length ? Spacing::Joint : Spacing::Alone);
  }
  at += length;
  return true;
}

// `$`, blanks maybe, and the name of a placeholder, which its binding's
// tokens replace.
bool Instantiation::placeholder(std::size_t& at) {
  ++at;
  while (at < text_.size() && class_of(text_[at]) == kBlank) ++at;
  if (at == text_.size() || class_of(text_[at]) != kLetter) return fault({"has a `$` that names no placeholder"});
  const std::size_t start = at;
  while (at < text_.size() && is_word_character(text_[at])) ++at;
  const Text name = text_.substr(start, at - start);
  const char next = at < text_.size() ? text_[at] : '\0';
  if (next == '"' || next == '\'' || next == '#') {
    return does_not_lex(build_message(context_.arena(), {"`", name, text_.substr(at, 1),
                                 "` may start a prefixed literal or a raw identifier, which templates do not take"}));
  }
  for (std::size_t i = 0; i < count_; ++i) {
    if (bindings_[i].name != name) continue;
    taken_ |= std::uint32_t{1} << i;
    const TokenSlice tokens = bindings_[i].tokens;
    if (tokens.size() == 1 && !tokens[0].is_delimiter()) {
      out_.push(tokens[0]);
    } else {
      out_.append(tokens);
    }
    return true;
  }
  bool named = false;
  for (std::size_t i = 0; i < unbound_count_; ++i) named = named || unbound_[i] == name;
  if (!named && unbound_count_ < Template::kMaxBindings + 1) unbound_[unbound_count_++] = name;
  return true;
}

void Instantiation::check_bindings() {
  std::size_t taken_count = 0;
  for (std::size_t i = 0; i < count_; ++i) taken_count += (taken_ >> i) & 1;
  if (taken_count + unbound_count_ > Template::kMaxBindings) {
    fault({"names more placeholders than an instantiation holds"});
  } else if (unbound_count_ != 0) {
    fault({"has no binding for `$", unbound_[0], "`"});
  }
  // Of bindings with one name, the first serves the placeholders.
  for (std::size_t i = 0; i < count_ && !context_.failed(); ++i) {
    if ((taken_ >> i & 1) == 0) {
      fault({"is given a binding of `$", bindings_[i].name, "`, which no placeholder of it takes"});
    }
  }
}

}  // namespace

void Template::write(Context& context, TokenStream& out, const Binding* bindings, std::size_t count, Span span) const {
  if (context.failed()) return;
  if (count > kMaxBindings) {
    template_fault(context, text_, {"is given more bindings than an instantiation holds"});
    return;
  }
  Instantiation(context, text_, out, bindings, count, span).run();
}

void append_spelled(Context& context, TokenStream& out, Text rust_text) {
  Template(rust_text).instantiate_into(context, out);
}

}  // namespace zorv
