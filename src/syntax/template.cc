// A template's text is lexed at its first instantiation in an expansion,
// in one pass over the characters with a table of character classes to tell
// what starts where, into the tokens it spells, its placeholders and its
// delimiters; the expansion's context keeps that, so that each instantiation
// after the first copies the tokens, with `memcpy` between placeholders,
// puts the bound tokens in place of the placeholders and pairs the
// delimiters where they land. An expansion instantiates a few texts many
// times (a method's shape for each method, an arm for each variant). The
// tokens a text spells view it, as it is static; the tokens of a binding are
// copied with their spans.
//
// A template's text is the core's own and needs only identifiers,
// lifetimes, decimal integers, punctuation and groups, between blanks. So
// that every text this takes lexes as the host lexes it, it refuses whatever
// else could stand there: a word right before a quote or a `#` (the prefix
// of a literal or a raw identifier), an integer right before a `.` that is
// no field access (a float), a comment and a shebang line. The tools' lexer
// (`lexer.h`) reads all of Rust text.
//
// The faults of the text itself are found as it is lexed, and then nothing
// is instantiated; so a fault of the text wins over one of the bindings:
// which placeholders lack a binding, and which bindings no placeholder
// took, is told at the end of an instantiation.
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

ZORV_ALWAYS_INLINE constexpr CharacterClass class_of(char c) {
  return kCharacters.class_of[static_cast<unsigned char>(c)];
}
ZORV_ALWAYS_INLINE constexpr bool in_word(char c) { return kCharacters.in_word[static_cast<unsigned char>(c)]; }
ZORV_ALWAYS_INLINE constexpr bool after_prefix(char c) {
  return kCharacters.after_prefix[static_cast<unsigned char>(c)];
}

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

// The deepest nesting of groups in a text.
constexpr std::size_t kMostDepth = 16;

}  // namespace

// A placeholder of a lexed text: its name, and the index of the token of
// the text that follows it.
struct TemplateSlot {
  std::uint32_t at;
  Text name;
};

namespace {

// Lexes a template's text into the tokens it spells, with the call-site
// span, and its placeholders and delimiters aside. The tokens are written in
// place, in the room of their stream, and the groups are paired as they
// close. The lexing functions take the position
// of what they lex, and return the position after it, or null when they
// recorded a fault or memory ran out.
class Lexing {
 public:
  Lexing(Context& context, Text text)
      : tokens_(context.arena()), slots_(context.arena()), delimiters_(context.arena()), context_(context),
        text_(text), end_(text.end()) {}

  // False when the text has a fault, which it records, or memory ran out.
  bool run();

  TokenStream tokens_;
  Array<TemplateSlot> slots_;
  Array<std::uint32_t> delimiters_;  // the indices of the `Open` and `Close` tokens, in order

 private:
  // Each records a fault of the template and returns null.
  template <std::size_t N>
  const char* fault(const Text (&parts)[N]) {
    template_fault(context_, text_, parts);
    return nullptr;
  }
  const char* does_not_lex(Text what) { return fault({"does not lex: ", what}); }
  const char* prefixed(Text word, const char* at) {
    return does_not_lex(build_message(context_.arena(), {"`", word, Text(at, 1),
                                                         "` may start a prefixed literal or a raw identifier, which "
                                                         "templates do not take"}));
  }

  ZORV_ALWAYS_INLINE void spell(TokenKind kind, const char* at, std::size_t size, Spacing spacing) {
    Token* const token = to_++;
    token->kind = kind;
    token->spacing = spacing;
    token->delimiter = Delimiter::None;
    token->span = call_site_;
    token->partner = 0;
    token->text = Text(at, size);
  }

  const char* delimiter(const char* at);
  const char* integer(const char* at);
  const char* lifetime(const char* at);
  const char* operator_puncts(const char* at);
  const char* placeholder(const char* at);

  Context& context_;
  const Text text_;
  const char* const end_;
  const Span call_site_ = Span::call_site();
  Token* first_ = nullptr;  // the stream's first token, in its room
  Token* to_ = nullptr;     // where the next token goes
  std::uint32_t* delimiter_to_ = nullptr;  // where the next delimiter's index goes, in `delimiters_`'s room
  TemplateSlot* slot_to_ = nullptr;        // where the next slot goes, in `slots_`'s room
  std::size_t depth_ = 0;      // the groups open
  std::uint32_t open_[kMostDepth];  // the indices of their `Open` tokens, the first `depth_`
};

bool Lexing::run() {
  // A text spells a token a character at most, and a placeholder takes two
  // characters at least.
  first_ = to_ = tokens_.room(text_.size());
  delimiter_to_ = delimiters_.room(text_.size());
  slot_to_ = slots_.room(text_.size() / 2);
  if (to_ == nullptr || delimiter_to_ == nullptr || slot_to_ == nullptr) return false;
  const char* at = text_.begin();
  const char* const end = end_;
  while (at != end) {
    CharacterClass first = class_of(*at);
    // Blanks stand between most tokens.
    if (first == kBlank) {
      do {
        if (++at == end) break;
        first = class_of(*at);
      } while (first == kBlank);
      if (at == end) break;
    }
    // Identifiers are the most frequent tokens, and the next.
    if (first == kLetter) {
      const char* const word = at;
      ++at;
      while (at != end && in_word(*at)) ++at;
      if (at != end && after_prefix(*at)) {
        prefixed(Text(word, static_cast<std::size_t>(at - word)), at);
        return false;
      }
      spell(TokenKind::Ident, word, static_cast<std::size_t>(at - word), Spacing::Alone);
      continue;
    }
    if (first == kPunct) {
      // Most puncts stand by themselves, before a blank or a word: only a
      // punct before another may be part of an operator.
      if (at + 1 == end || class_of(at[1]) != kPunct) {
        spell(TokenKind::Punct, at, 1, Spacing::Alone);
        ++at;
        continue;
      }
      at = operator_puncts(at);
    } else if (first == kOpen || first == kClose) {
      at = delimiter(at);
    } else if (first == kDollar) {
      at = placeholder(at);
    } else if (first == kDigit) {
      at = integer(at);
    } else if (first == kLifetime) {
      at = lifetime(at);
    } else {
      at = does_not_lex(build_message(context_.arena(), {"templates take no `", Text(at, 1), "`"}));
    }
    if (at == nullptr) return false;
  }
  tokens_.appended(to_);
  delimiters_.appended(delimiter_to_);
  slots_.appended(slot_to_);
  if (depth_ != 0) {
    const Text opening = opening_text(tokens_[open_[depth_ - 1]].delimiter);
    does_not_lex(build_message(context_.arena(), {"unclosed delimiter `", opening, "`"}));
    return false;
  }
  return !context_.failed();
}

// An `Open` or a `Close`, paired with its partner here.
const char* Lexing::delimiter(const char* at) {
  const Delimiter delimiter = kCharacters.delimiter[static_cast<unsigned char>(*at)];
  const auto index = static_cast<std::uint32_t>(to_ - first_);
  std::uint32_t partner = index;
  const bool opens = class_of(*at) == kOpen;
  if (opens) {
    if (depth_ == kMostDepth) return fault({"nests groups deeper than an instantiation holds"});
    open_[depth_++] = index;
  } else {
    if (depth_ == 0) {
      return does_not_lex(build_message(context_.arena(), {"unexpected closing delimiter `", Text(at, 1), "`"}));
    }
    partner = open_[depth_ - 1];
    const Delimiter expected = first_[partner].delimiter;
    if (delimiter != expected) {
      const Text message[] = {"mismatched closing delimiter: expected `", closing_text(expected), "`, found `",
                              Text(at, 1), "`"};
      return does_not_lex(build_message(context_.arena(), message));
    }
    --depth_;
    first_[partner].partner = index;
  }
  *delimiter_to_++ = index;
  Token* const token = to_++;
  token->kind = opens ? TokenKind::Open : TokenKind::Close;
  token->spacing = Spacing::Alone;
  token->delimiter = delimiter;
  token->span = call_site_;
  token->partner = partner;
  token->text = Text();
  return at + 1;
}

const char* Lexing::integer(const char* at) {
  const char* end = at + 1;
  while (end != end_ && in_word(*end)) ++end;
  const Text word(at, static_cast<std::size_t>(end - at));
  if (end != end_ && after_prefix(*end)) return prefixed(word, end);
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
const char* Lexing::lifetime(const char* at) {
  const char* end = at + 1;
  while (end != end_ && in_word(*end)) ++end;
  if (end == at + 1 || class_of(at[1]) != kLetter || (end != end_ && *end == '\'')) {
    return does_not_lex("templates take no character literals");
  }
  spell(TokenKind::Punct, at, 1, Spacing::Joint);
  return at + 1;
}

// A punct before another: one operator, as single-character puncts of
// which all but the last are joint, unless the two start a comment or a
// shebang line.
const char* Lexing::operator_puncts(const char* at) {
  const char next = at[1];
  if (*at == '/' && (next == '/' || next == '*')) return does_not_lex("templates take no comments");
  if (at == text_.begin() && *at == '#' && next == '!') return does_not_lex("templates take no shebang line");
  const std::size_t length = operator_length(Text(at, static_cast<std::size_t>(end_ - at)));
  for (std::size_t k = 0; k + 1 < length; ++k) spell(TokenKind::Punct, at + k, 1, Spacing::Joint);
  spell(TokenKind::Punct, at + length - 1, 1, Spacing::Alone);
  return at + length;
}

// `$`, blanks maybe, and the name of a placeholder, which stands before the
// next token.
const char* Lexing::placeholder(const char* at) {
  ++at;
  while (at != end_ && class_of(*at) == kBlank) ++at;
  if (at == end_ || class_of(*at) != kLetter) return fault({"has a `$` that names no placeholder"});
  const char* end = at + 1;
  while (end != end_ && in_word(*end)) ++end;
  const Text name(at, static_cast<std::size_t>(end - at));
  if (end != end_ && after_prefix(*end)) return prefixed(name, end);
  slot_to_->at = static_cast<std::uint32_t>(to_ - first_);
  slot_to_->name = name;
  ++slot_to_;
  return end;
}

}  // namespace

// A text as lexed, for each instantiation of it: plain fields, so that a
// table of them starts as zeros.
struct LexedTemplate {
  const char* text;
  std::size_t text_size;
  const Token* tokens;
  std::size_t token_count;
  const TemplateSlot* slots;
  std::size_t slot_count;
  const std::uint32_t* delimiters;
  std::size_t delimiter_count;
};

// The texts an expansion lexed, by the address of their characters, so that
// each is lexed once however often it is instantiated. A text without a
// place of its own is lexed again at each instantiation.
struct LexedTemplates {
  static constexpr std::size_t kSize = 32;
  LexedTemplate texts[kSize];  // a place is free while its `text` is null
};

namespace {

// `text` as lexed: from the expansion's texts, or lexed now and kept there;
// null when it has a fault, which is recorded, or memory ran out.
const LexedTemplate* lexed_text(Context& context, Text text) {
  LexedTemplates*& lexed = context.lexed_templates();
  if (lexed == nullptr) {
    void* const memory = context.arena().allocate(sizeof(LexedTemplates));
    if (memory == nullptr) return nullptr;
    lexed = new (memory) LexedTemplates();
  }
  // Open addressing from a place the address gives.
  const std::size_t start = (reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % LexedTemplates::kSize;
  std::size_t place = start;
  for (std::size_t probe = 0; probe < LexedTemplates::kSize; ++probe) {
    const LexedTemplate& known = lexed->texts[place];
    if (known.text == nullptr) break;
    if (known.text == text.data() && known.text_size == text.size()) return &known;
    place = (place + 1) % LexedTemplates::kSize;
  }
  Lexing lexing(context, text);
  if (!lexing.run()) return nullptr;
  const LexedTemplate result{text.data(),          text.size(),           lexing.tokens_.slice().begin(),
                             lexing.tokens_.size(), lexing.slots_.data(),  lexing.slots_.size(),
                             lexing.delimiters_.data(), lexing.delimiters_.size()};
  if (lexed->texts[place].text == nullptr) {
    lexed->texts[place] = result;
    return &lexed->texts[place];
  }
  // Every place is taken: the text is lexed again at its next instantiation.
  LexedTemplate* const alone = context.arena().allocate_array<LexedTemplate>(1);
  if (alone == nullptr) return nullptr;
  *alone = result;
  return alone;
}

// One instantiation of a lexed text: its tokens copied into `out`, the
// placeholders replaced by the tokens bound to them and the delimiters
// paired again where they land.
class Instantiation {
 public:
  Instantiation(Context& context, const LexedTemplate& lexed, TokenStream& out, const Binding* bindings,
                std::size_t count, Span span)
      : context_(context), lexed_(lexed), out_(out), bindings_(bindings), bindings_end_(bindings + count), span_(span) {}

  void run();

 private:
  template <std::size_t N>
  void fault(const Text (&parts)[N]) {
    template_fault(context_, Text(lexed_.text, lexed_.text_size), parts);
  }
  // What no placeholder or binding told.
  void check_bindings();

  Context& context_;
  const LexedTemplate& lexed_;
  TokenStream& out_;
  const Binding* const bindings_;
  const Binding* const bindings_end_;
  const Span span_;
  std::uint32_t taken_ = 0;  // a bit for each binding that a placeholder took
  std::size_t taken_count_ = 0;
  // The names of the placeholders without a binding, by their slots, the
  // first ones only: one more than every binding could serve tells that the
  // text names too many for an instantiation.
  const TemplateSlot* unbound_[Template::kMaxBindings + 1];  // the first `unbound_count_`
  std::size_t unbound_count_ = 0;
};

void Instantiation::run() {
  const Token* const from = lexed_.tokens;
  const auto total = static_cast<std::uint32_t>(lexed_.token_count);
  const TemplateSlot* slot = lexed_.slots;
  const TemplateSlot* const slots_end = slot + lexed_.slot_count;
  const std::uint32_t* delimiter = lexed_.delimiters;
  const std::uint32_t* const delimiters_end = delimiter + lexed_.delimiter_count;
  // Room for the tokens of the text and one a placeholder; a binding of
  // several tokens, or of a writer, goes through `out_` itself.
  Token* to = out_.room(total + lexed_.slot_count);
  if (to == nullptr) return;
  Token* first = to - out_.size();
  std::uint32_t open[kMostDepth];
  std::size_t depth = 0;
  std::uint32_t done = 0;  // the tokens of the text copied
  for (;;) {
    const std::uint32_t until = slot != slots_end ? slot->at : total;
    const std::uint32_t count = until - done;
    std::memcpy(static_cast<void*>(to), from + done, count * sizeof(Token));
    if (!span_.is_call_site()) {
      for (Token* token = to; token != to + count; ++token) token->span = span_;
    }
    const auto base = static_cast<std::uint32_t>(to - first) - done;
    for (; delimiter != delimiters_end && *delimiter < until; ++delimiter) {
      const std::uint32_t index = base + *delimiter;
      Token& token = first[index];
      if (token.kind == TokenKind::Open) {
        token.partner = index;
        open[depth++] = index;
      } else {
        const std::uint32_t opener = open[--depth];
        token.partner = opener;
        first[opener].partner = index;
      }
    }
    to += count;
    done = until;
    if (slot == slots_end) break;
    const Text name = slot->name;
    const Binding* binding = bindings_;
    for (; binding != bindings_end_; ++binding) {
      const Text& bound = binding->name;
      if (bound.size() == name.size() && bound.data()[0] == name.data()[0] &&
          std::memcmp(bound.data(), name.data(), name.size()) == 0) {
        break;
      }
    }
    if (binding == bindings_end_) {
      bool named = false;
      for (std::size_t i = 0; i < unbound_count_; ++i) named = named || unbound_[i]->name == name;
      if (!named && unbound_count_ < Template::kMaxBindings + 1) unbound_[unbound_count_++] = slot;
    } else {
      const std::uint32_t bit = std::uint32_t{1} << (binding - bindings_);
      if ((taken_ & bit) == 0) {
        taken_ |= bit;
        ++taken_count_;
      }
      const TokenSlice& tokens = binding->tokens;
      if (tokens.size() == 1 && !tokens.begin()->is_delimiter()) {
        *to++ = *tokens.begin();
      } else {
        out_.appended(to);
        if (binding->writer != nullptr) {
          binding->writer->write(context_, out_, *binding->writer);
          if (context_.failed()) return;
        } else if (!out_.append(tokens)) {
          return;
        }
        to = out_.room(total - done + static_cast<std::size_t>(slots_end - slot));
        if (to == nullptr) return;
        first = to - out_.size();
      }
    }
    ++slot;
  }
  out_.appended(to);
  check_bindings();
}

void Instantiation::check_bindings() {
  const std::size_t count = static_cast<std::size_t>(bindings_end_ - bindings_);
  if (taken_count_ == count && unbound_count_ == 0) return;
  if (taken_count_ + unbound_count_ > Template::kMaxBindings) {
    fault({"names more placeholders than an instantiation holds"});
  } else if (unbound_count_ != 0) {
    fault({"has no binding for `$", unbound_[0]->name, "`"});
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
  const LexedTemplate* const lexed = lexed_text(context, text_);
  if (lexed != nullptr) Instantiation(context, *lexed, out, bindings, count, span).run();
}

void append_spelled(Context& context, TokenStream& out, Text rust_text) {
  Template(rust_text).instantiate_into(context, out);
}

}  // namespace zorv
