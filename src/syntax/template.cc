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

#include <cstddef>
#include <cstdint>
#include <cstring>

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
  Delimiter delimiter[256];  // that an opening or a closing character opens or closes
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
      table.delimiter[c] = delimiter_opened_by(character);
    } else if (delimiter_closed_by(character) != Delimiter::None) {
      of = kClose;
      table.delimiter[c] = delimiter_closed_by(character);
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
// placeholders replaced. The tokens it spells are written in place, in the
// room that `out` has after its last token, and the groups of the text are
// paired here, as they are closed within it; a binding of several tokens
// goes through `out` itself. The lexing functions take the position of what
// they lex, and return the position after it, or null when they recorded a
// fault or memory ran out.
class Instantiation {
 public:
  Instantiation(Context& context, Text text, TokenStream& out, const Binding* bindings, std::size_t count, Span span)
      : context_(context),
        text_(text),
        end_(text.end()),
        out_(out),
        bindings_(bindings),
        bindings_end_(bindings + count),
        span_(span) {}

  void run();

 private:
  // The deepest nesting of groups in a text.
  static constexpr std::size_t kMostDepth = 16;

  // Each records a fault of the template and returns null.
  template <std::size_t N>
  const char* fault(const Text (&parts)[N]) {
    out_.appended(to_);
    template_fault(context_, text_, parts);
    return nullptr;
  }
  const char* does_not_lex(Text what) { return fault({"does not lex: ", what}); }
  const char* prefixed(Text word, const char* at) {
    return does_not_lex(build_message(context_.arena(), {"`", word, Text(at, 1),
                                                         "` may start a prefixed literal or a raw identifier, which "
                                                         "templates do not take"}));
  }

  // Appends what was written, and makes room for `count` tokens more at
  // least, taking all the room that `out_` has, so that it grows only when
  // it is full; false when there is no memory.
  bool make_room(std::size_t count);
  ZORV_ALWAYS_INLINE void spell(TokenKind kind, const char* at, std::size_t size, Spacing spacing) {
    Token* const token = to_++;
    token->kind = kind;
    token->spacing = spacing;
    token->delimiter = Delimiter::None;
    token->span = span_;
    token->partner = 0;
    token->text = Text(at, size);
  }

  const char* open(const char* at);
  const char* close(const char* at);
  const char* integer(const char* at);
  const char* lifetime(const char* at);
  const char* operator_puncts(const char* at);
  const char* placeholder(const char* at);
  const char* unbound(Text name, const char* end);
  // The name of a placeholder, which starts at `at`.
  Text name_at(const char* at) const {
    const char* end = at;
    while (end != end_ && kCharacters.in_word[static_cast<unsigned char>(*end)]) ++end;
    return Text(at, static_cast<std::size_t>(end - at));
  }
  // What no placeholder or binding told while the text was lexed.
  void check_bindings();

  Context& context_;
  const Text text_;
  const char* const end_;
  TokenStream& out_;
  const Binding* const bindings_;
  const Binding* const bindings_end_;
  const Span span_;
  Token* first_ = nullptr;     // `out_`'s first token, while `to_` is in its room
  Token* to_ = nullptr;        // where the next spelled token goes, in `out_`'s room
  Token* room_end_ = nullptr;  // the end of that room
  std::size_t depth_ = 0;      // the groups of the text open in `out_`
  std::uint32_t open_[kMostDepth];  // the indices in `out_` of their `Open` tokens, the first `depth_`
  std::uint32_t taken_ = 0;    // a bit for each binding that a placeholder took
  std::size_t taken_count_ = 0;
  // Where the names of the placeholders without a binding start, the first
  // ones only: one more than every binding could serve tells that the text
  // names too many for an instantiation.
  const char* unbound_[Template::kMaxBindings + 1];  // the first `unbound_count_`
  std::size_t unbound_count_ = 0;
};

bool Instantiation::make_room(std::size_t count) {
  if (to_ != nullptr) out_.appended(to_);
  to_ = out_.room(count);
  if (to_ == nullptr) return false;
  first_ = to_ - out_.size();
  room_end_ = out_.room_end();
  return true;
}

void Instantiation::run() {
  if (!make_room(1)) return;
  const char* at = text_.begin();
  const char* const end = end_;
  while (at != end) {
    CharacterClass first = kCharacters.class_of[static_cast<unsigned char>(*at)];
    // Blanks stand between most tokens.
    if (first == kBlank) {
      do {
        if (++at == end) break;
        first = kCharacters.class_of[static_cast<unsigned char>(*at)];
      } while (first == kBlank);
      if (at == end) break;
    }
    // Each step spells one token, but for an operator, which makes room of
    // its own.
    if (to_ == room_end_ && !make_room(1)) return;
    // Identifiers are the most frequent tokens, and the next.
    if (first == kLetter) {
      const char* const word = at;
      ++at;
      while (at != end && kCharacters.in_word[static_cast<unsigned char>(*at)]) ++at;
      if (at != end && kCharacters.after_prefix[static_cast<unsigned char>(*at)]) {
        prefixed(Text(word, static_cast<std::size_t>(at - word)), at);
        return;
      }
      spell(TokenKind::Ident, word, static_cast<std::size_t>(at - word), Spacing::Alone);
      continue;
    }
    if (first == kPunct) {
      // Most puncts stand by themselves, before a blank or a word: only a
      // punct before another may be part of an operator.
      if (at + 1 == end || kCharacters.class_of[static_cast<unsigned char>(at[1])] != kPunct) {
        spell(TokenKind::Punct, at, 1, Spacing::Alone);
        ++at;
        continue;
      }
      at = operator_puncts(at);
    } else if (first == kOpen) {
      at = open(at);
    } else if (first == kClose) {
      at = close(at);
    } else if (first == kDollar) {
      at = placeholder(at);
    } else if (first == kDigit) {
      at = integer(at);
    } else if (first == kLifetime) {
      at = lifetime(at);
    } else {
      at = does_not_lex(build_message(context_.arena(), {"templates take no `", Text(at, 1), "`"}));
    }
    if (at == nullptr) return;
  }
  out_.appended(to_);
  if (depth_ != 0) {
    const Text opening = opening_text(first_[open_[depth_ - 1]].delimiter);
    does_not_lex(build_message(context_.arena(), {"unclosed delimiter `", opening, "`"}));
    return;
  }
  check_bindings();
}

const char* Instantiation::open(const char* at) {
  if (depth_ == kMostDepth) return fault({"nests groups deeper than an instantiation holds"});
  const auto index = static_cast<std::uint32_t>(to_ - first_);
  Token* const token = to_++;
  token->kind = TokenKind::Open;
  token->spacing = Spacing::Alone;
  token->delimiter = kCharacters.delimiter[static_cast<unsigned char>(*at)];
  token->span = span_;
  token->partner = index;
  token->text = Text();
  open_[depth_++] = index;
  return at + 1;
}

const char* Instantiation::close(const char* at) {
  if (depth_ == 0) {
    return does_not_lex(build_message(context_.arena(), {"unexpected closing delimiter `", Text(at, 1), "`"}));
  }
  const std::uint32_t opener = open_[depth_ - 1];
  const Delimiter expected = first_[opener].delimiter;
  if (kCharacters.delimiter[static_cast<unsigned char>(*at)] != expected) {
    const Text message[] = {"mismatched closing delimiter: expected `", closing_text(expected), "`, found `",
                            Text(at, 1), "`"};
    return does_not_lex(build_message(context_.arena(), message));
  }
  --depth_;
  const auto index = static_cast<std::uint32_t>(to_ - first_);
  Token* const token = to_++;
  token->kind = TokenKind::Close;
  token->spacing = Spacing::Alone;
  token->delimiter = expected;
  token->span = span_;
  token->partner = opener;
  token->text = Text();
  first_[opener].partner = index;
  return at + 1;
}

const char* Instantiation::integer(const char* at) {
  const char* end = at + 1;
  while (end != end_ && kCharacters.in_word[static_cast<unsigned char>(*end)]) ++end;
  const Text word(at, static_cast<std::size_t>(end - at));
  if (end != end_ && kCharacters.after_prefix[static_cast<unsigned char>(*end)]) return prefixed(word, end);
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
  spell(TokenKind::Literal, at, word.size(), Spacing::Alone);
  return end;
}

// A lifetime: a joint `'` before its name, which the word after it spells;
// a character literal would have a closing `'`.
const char* Instantiation::lifetime(const char* at) {
  const char* end = at + 1;
  while (end != end_ && kCharacters.in_word[static_cast<unsigned char>(*end)]) ++end;
  if (end == at + 1 || class_of(at[1]) != kLetter || (end != end_ && *end == '\'')) {
    return does_not_lex("templates take no character literals");
  }
  spell(TokenKind::Punct, at, 1, Spacing::Joint);
  return at + 1;
}

// A punct before another: one operator, as single-character puncts of
// which all but the last are joint, unless the two start a comment or a
// shebang line.
const char* Instantiation::operator_puncts(const char* at) {
  const char next = at[1];
  if (*at == '/' && (next == '/' || next == '*')) return does_not_lex("templates take no comments");
  if (at == text_.begin() && *at == '#' && next == '!') return does_not_lex("templates take no shebang line");
  const std::size_t length = operator_length(Text(at, static_cast<std::size_t>(end_ - at)));
  if (static_cast<std::size_t>(room_end_ - to_) < length && !make_room(length)) return nullptr;
  for (std::size_t k = 0; k + 1 < length; ++k) spell(TokenKind::Punct, at + k, 1, Spacing::Joint);
  spell(TokenKind::Punct, at + length - 1, 1, Spacing::Alone);
  return at + length;
}

// `$`, blanks maybe, and the name of a placeholder, which its binding's
// tokens replace.
const char* Instantiation::placeholder(const char* at) {
  ++at;
  while (at != end_ && kCharacters.class_of[static_cast<unsigned char>(*at)] == kBlank) ++at;
  if (at == end_ || kCharacters.class_of[static_cast<unsigned char>(*at)] != kLetter) {
    return fault({"has a `$` that names no placeholder"});
  }
  // A binding's name is the placeholder's when the text goes on with it, and
  // with no more of a word after it.
  const std::size_t rest = static_cast<std::size_t>(end_ - at);
  for (const Binding* binding = bindings_; binding != bindings_end_; ++binding) {
    const Text& bound = binding->name;
    const std::size_t size = bound.size();
    if (size > rest || bound.data()[0] != *at || std::memcmp(bound.data(), at, size) != 0) continue;
    const char* const end = at + size;
    if (end != end_) {
      const auto after = static_cast<unsigned char>(*end);
      if (kCharacters.in_word[after]) continue;
      if (kCharacters.after_prefix[after]) return prefixed(bound, end);
    }
    const std::uint32_t bit = std::uint32_t{1} << (binding - bindings_);
    if ((taken_ & bit) == 0) {
      taken_ |= bit;
      ++taken_count_;
    }
    const TokenSlice& tokens = binding->tokens;
    if (tokens.size() == 1 && !tokens.begin()->is_delimiter()) {
      *to_++ = *tokens.begin();
      return end;
    }
    out_.appended(to_);
    to_ = nullptr;
    if (!out_.append(tokens)) return nullptr;
    return make_room(1) ? end : nullptr;
  }
  const char* end = at + 1;
  while (end != end_ && kCharacters.in_word[static_cast<unsigned char>(*end)]) ++end;
  const Text name(at, static_cast<std::size_t>(end - at));
  if (end != end_ && kCharacters.after_prefix[static_cast<unsigned char>(*end)]) return prefixed(name, end);
  return unbound(name, end);
}

// A placeholder without a binding spells nothing; its name is kept for the
// fault at the end.
const char* Instantiation::unbound(Text name, const char* end) {
  bool named = false;
  for (std::size_t i = 0; i < unbound_count_; ++i) named = named || name_at(unbound_[i]) == name;
  if (!named && unbound_count_ < Template::kMaxBindings + 1) unbound_[unbound_count_++] = name.data();
  return end;
}

void Instantiation::check_bindings() {
  const std::size_t count = static_cast<std::size_t>(bindings_end_ - bindings_);
  if (taken_count_ == count && unbound_count_ == 0) return;
  if (taken_count_ + unbound_count_ > Template::kMaxBindings) {
    fault({"names more placeholders than an instantiation holds"});
  } else if (unbound_count_ != 0) {
    fault({"has no binding for `$", name_at(unbound_[0]), "`"});
  }
  // Of bindings with one name, the first serves the placeholders.
  for (std::size_t i = 0; i < count && !context_.failed(); ++i) {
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
