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

// Each character's class, whether it continues a word, and whether it may
// not end one: a quote or a `#` after a word would make it the prefix of a
// literal or a raw identifier.
struct CharacterTable {
  CharacterClass class_of[256];
  bool in_word[256];
  bool after_prefix[256];
};

constexpr CharacterTable character_table() {
  CharacterTable table{};
  for (int c = 0; c < 256; ++c) {
    const char character = static_cast<char>(c);
    CharacterClass& of = table.class_of[c];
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
    } else if (delimiter_opened_by(character) != Delimiter::None) {
      of = kOpen;
    } else if (delimiter_closed_by(character) != Delimiter::None) {
      of = kClose;
    } else if (is_punct_character(character)) {
      of = kPunct;
    }
    table.in_word[c] = of == kLetter || of == kDigit;
    table.after_prefix[c] = c == '"' || c == '\'' || c == '#';
  }
  return table;
}

constexpr CharacterTable kCharacters = character_table();

constexpr CharacterClass class_of(char c) { return kCharacters.class_of[static_cast<unsigned char>(c)]; }
constexpr bool in_word(char c) { return kCharacters.in_word[static_cast<unsigned char>(c)]; }

// The start of a template's text on one line, for a message.
Text excerpt(Arena& arena, Text text) {
  constexpr std::size_t kLongest = 60;
  TextBuilder out(arena);
  for (const char c : text) {
    const bool blank = class_of(c) == kBlank;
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
// placeholders replaced. The lexing functions take the position of what
// they lex, and return the position after it, or null when they recorded a
// fault.
class Instantiation {
 public:
  Instantiation(Context& context, Text text, TokenStream& out, const Binding* bindings, std::size_t count, Span span)
      : context_(context), text_(text), end_(text.end()), out_(out), bindings_(bindings), count_(count), span_(span) {}

  void run();

 private:
  // Each records a fault of the template and returns null.
  template <std::size_t N>
  const char* fault(const Text (&parts)[N]) {
    template_fault(context_, text_, parts);
    return nullptr;
  }
  const char* does_not_lex(Text what) { return fault({"does not lex: ", what}); }

  const char* word_end(const char* at) const {
    while (at != end_ && in_word(*at)) ++at;
    return at;
  }
  // Whether `at` is the end of a word that would be the prefix of a literal
  // or a raw identifier.
  bool before_prefixed(const char* at) const {
    return at != end_ && kCharacters.after_prefix[static_cast<unsigned char>(*at)];
  }
  const char* prefixed(Text word, const char* at) {
    return does_not_lex(build_message(context_.arena(), {"`", word, Text(at, 1),
                                                         "` may start a prefixed literal or a raw identifier, which "
                                                         "templates do not take"}));
  }

  const char* identifier(const char* at);
  const char* integer(const char* at);
  const char* close(const char* at);
  const char* lifetime(const char* at);
  const char* punctuation(const char* at);
  const char* placeholder(const char* at);
  void push(TokenKind kind, const char* at, std::size_t size, Spacing spacing = Spacing::Alone) {
    out_.push(Token{kind, spacing, Delimiter::None, span_, 0, Text(at, size)});
  }
  // What no placeholder or binding told while the text was lexed.
  void check_bindings();

  Context& context_;
  const Text text_;
  const char* const end_;
  TokenStream& out_;
  const Binding* const bindings_;
  const std::size_t count_;
  const Span span_;
  std::size_t depth_ = 0;    // the groups of the text open in `out_`
  std::uint32_t taken_ = 0;  // a bit for each binding that a placeholder took
  // The names of the placeholders without a binding, the first ones only:
  // one more than every binding could serve tells that the text names too
  // many for an instantiation.
  Text unbound_[Template::kMaxBindings + 1];  // the first `unbound_count_` hold names
  std::size_t unbound_count_ = 0;
};

void Instantiation::run() {
  const char* at = text_.begin();
  while (at != end_) {
    // Blanks are skipped before the switch, as most tokens follow one.
    while (class_of(*at) == kBlank) {
      if (++at == end_) break;
    }
    if (at == end_) break;
    // Identifiers are taken before the switch too, as most tokens are ones.
    const CharacterClass first = class_of(*at);
    if (first == kLetter) {
      at = identifier(at);
      if (at == nullptr) return;
      continue;
    }
    switch (first) {
      case kBlank:
      case kLetter: continue;  // taken above
      case kDigit: at = integer(at); break;
      case kPunct: at = punctuation(at); break;
      case kOpen:
        ++depth_;
        out_.open(delimiter_opened_by(*at), span_);
        ++at;
        continue;
      case kClose: at = close(at); break;
      case kLifetime: at = lifetime(at); break;
      case kDollar: at = placeholder(at); break;
      case kOther:
        at = does_not_lex(build_message(context_.arena(), {"templates take no `", Text(at, 1), "`"}));
        break;
    }
    if (at == nullptr) return;
  }
  // A group whose opening memory refused is not open in `out_`.
  if (context_.failed()) return;
  if (depth_ != 0) {
    const Text opening = opening_text(out_[out_.innermost_open()].delimiter);
    does_not_lex(build_message(context_.arena(), {"unclosed delimiter `", opening, "`"}));
    return;
  }
  check_bindings();
}

const char* Instantiation::identifier(const char* at) {
  const char* const end = word_end(at + 1);
  if (before_prefixed(end)) return prefixed(Text(at, end - at), end);
  push(TokenKind::Ident, at, end - at);
  return end;
}

const char* Instantiation::integer(const char* at) {
  const char* const end = word_end(at + 1);
  const Text word(at, end - at);
  if (before_prefixed(end)) return prefixed(word, end);
  for (const char digit : word) {
    if (class_of(digit) != kDigit) {
      return does_not_lex(
          build_message(context_.arena(), {"`", word, "` is no decimal integer, the one literal templates take"}));
    }
  }
  // A `.` after an integer starts a float, but before a field's name or a
  // second `.`, which make a field access and a range.
  if (end != end_ && *end == '.' && !(end + 1 != end_ && (class_of(end[1]) == kLetter || end[1] == '.'))) {
    return does_not_lex(build_message(context_.arena(), {"`", word, ".` starts a float, which templates do not take"}));
  }
  push(TokenKind::Literal, at, end - at);
  return end;
}

const char* Instantiation::close(const char* at) {
  const Text here(at, 1);
  if (depth_ == 0) return does_not_lex(build_message(context_.arena(), {"unexpected closing delimiter `", here, "`"}));
  const Delimiter expected = out_.balanced() ? Delimiter::None : out_[out_.innermost_open()].delimiter;
  if (delimiter_closed_by(*at) != expected) {
    const Text message[] = {"mismatched closing delimiter: expected `", closing_text(expected), "`, found `", here, "`"};
    return does_not_lex(build_message(context_.arena(), message));
  }
  --depth_;
  out_.close(span_);
  return at + 1;
}

// A lifetime: a joint `'` before its name, which the word after it pushes;
// a character literal would have a closing `'`.
const char* Instantiation::lifetime(const char* at) {
  const char* const end = word_end(at + 1);
  if (end == at + 1 || class_of(at[1]) != kLetter || (end != end_ && *end == '\'')) {
    return does_not_lex("templates take no character literals");
  }
  push(TokenKind::Punct, at, 1, Spacing::Joint);
  return at + 1;
}

// One operator, as single-character puncts of which all but the last are
// joint. Most puncts of a template stand by themselves, before a blank or
// a word: only a punct before another needs the operators' lengths.
const char* Instantiation::punctuation(const char* at) {
  const char next = at + 1 != end_ ? at[1] : '\0';
  if (*at == '/' && (next == '/' || next == '*')) return does_not_lex("templates take no comments");
  if (at == text_.begin() && *at == '#' && next == '!') return does_not_lex("templates take no shebang line");
  if (class_of(next) != kPunct) {
    push(TokenKind::Punct, at, 1);
    return at + 1;
  }
  const std::size_t length = operator_length(Text(at, end_ - at));
  for (std::size_t k = 0; k + 1 < length; ++k) push(TokenKind::Punct, at + k, 1, Spacing::Joint);
  push(TokenKind::Punct, at + length - 1, 1);
  return at + length;
}

// `$`, blanks maybe, and the name of a placeholder, which its binding's
// tokens replace.
const char* Instantiation::placeholder(const char* at) {
  ++at;
  while (at != end_ && class_of(*at) == kBlank) ++at;
  if (at == end_ || class_of(*at) != kLetter) return fault({"has a `$` that names no placeholder"});
  const char* const end = word_end(at + 1);
  const Text name(at, end - at);
  if (before_prefixed(end)) return prefixed(name, end);
  for (std::size_t i = 0; i < count_; ++i) {
    const Text bound = bindings_[i].name;
    if (bound.size() != name.size() || bound[0] != name[0] || bound != name) continue;
    taken_ |= std::uint32_t{1} << i;
    const TokenSlice tokens = bindings_[i].tokens;
    if (tokens.size() == 1 && !tokens[0].is_delimiter()) {
      out_.push(tokens[0]);
    } else {
      out_.append(tokens);
    }
    return end;
  }
  bool named = false;
  for (std::size_t i = 0; i < unbound_count_; ++i) named = named || unbound_[i] == name;
  if (!named && unbound_count_ < Template::kMaxBindings + 1) unbound_[unbound_count_++] = name;
  return end;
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
