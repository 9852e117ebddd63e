// Templates: generated code written as the Rust text it spells.
//
// A template is the text itself, a constant of the core: `$Name`-style
// placeholders in it stand for tokens bound at instantiation. The text is
// lexed while the core compiles, by `lex_template` run as a constant
// expression: `ZORV_TEMPLATE(text)` is a constant that holds the tokens the
// text spells, with the call-site span and their groups paired, its
// placeholders and its delimiters. Instantiating copies those tokens into
// the output, copies each placeholder's bound tokens, which keep their
// spans, or has the placeholder's writer write them there, and pairs the
// delimiters where they land. Nothing is lexed while a derive runs.
//
// A template's text is the core's own and needs only identifiers,
// lifetimes, decimal integers, punctuation and groups, between blanks. So
// that every text this takes lexes as the host lexes it, it refuses whatever
// else could stand there: a word right before a quote or a `#` (the prefix
// of a literal or a raw identifier), an integer right before a `.` that is
// no field access (a float), a comment and a shebang line. The tools' lexer
// (`lexer.h`) reads all of Rust text.
//
// Whatever is wrong with a template is a fault of the core, and none passes
// unnoticed. A fault of the text itself (a text that does not lex, a `$`
// that names no placeholder, groups nested deeper or more placeholders than
// an instantiation holds) fails the core's compile, at the call of one of
// the functions below that name each fault. A fault of an instantiation (a
// placeholder without a binding, a binding that no placeholder takes)
// records a fault on the context, with a message that names the template;
// the C interface reports it as an internal failure, never as output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/context.h"
#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv {

/// What writes a binding's tokens straight into the output of the
/// instantiation that takes it, where they stay: for tokens as many as all
/// the rest of the output, such as an enum's rows, which a stream of their
/// own would hold twice at once. `write` appends them to `out`; it gets
/// the writer back, a base of the writer's own type, which holds what it
/// writes from.
struct TokenWriter {
  void (*write)(Context& context, TokenStream& out, const TokenWriter& self);
};

/// The tokens that replace `$name` in an instantiation: balanced, as the
/// groups of the template's text around them are paired apart from them.
/// A binding has either: `tokens`, or, with `tokens` empty, a `writer`.
struct Binding {
  Text name;  // without the `$`
  TokenSlice tokens;
  const TokenWriter* writer = nullptr;
};

/// A placeholder of a lexed text: the index of the token of the text that
/// follows it, and its name.
struct TemplateSlot {
  std::uint32_t at = 0;
  Text name;
};

/// What is wrong with a template's text, the first fault `lex_template`
/// meets.
enum class TemplateFault : std::uint8_t {
  None,
  Character,         // a character no template takes: a quote, a backslash, a control or non-ASCII byte
  CharacterLiteral,  // `'` before no lifetime's name
  Prefixed,          // a word right before a quote or a `#`
  NoDecimalInteger,  // a number with a suffix or in another base
  Float,             // an integer right before a `.` that is no field access nor range
  Comment,
  ShebangLine,
  UnexpectedClose,  // a closing delimiter that closes no group
  MismatchedClose,  // a closing delimiter of another group than the one open
  Unclosed,         // a group open at the end
  TooDeep,          // groups nested deeper than an instantiation holds
  NamelessDollar,   // a `$` before no placeholder's name
  TooManyNames,     // more placeholders' names than an instantiation holds bindings
};

/// What `lex_template` made of a text: the tokens, placeholders and
/// delimiters it spells, or the first fault and where it starts.
struct TemplateLexing {
  std::size_t tokens = 0;
  std::size_t slots = 0;
  std::size_t delimiters = 0;
  TemplateFault fault = TemplateFault::None;
  std::size_t fault_at = 0;
};

class Template {
 public:
  /// An instantiation takes at most this many bindings, and a text names at
  /// most this many placeholders.
  static constexpr std::size_t kMaxBindings = 8;
  /// The deepest nesting of groups in a text.
  static constexpr std::size_t kMostDepth = 16;

  /// A text lexed by `lex_template` into the arrays given: `ZORV_TEMPLATE`'s
  /// constants, and the tests' texts.
  constexpr Template(Text rust_text, const Token* tokens, std::size_t token_count, const TemplateSlot* slots,
                     std::size_t slot_count, const std::uint32_t* delimiters, std::size_t delimiter_count)
      : text_(rust_text),
        tokens_(tokens),
        token_count_(token_count),
        slots_(slots),
        slot_count_(slot_count),
        delimiters_(delimiters),
        delimiter_count_(delimiter_count) {}
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  /// Appends the template to `out` with every placeholder replaced by the
  /// tokens bound to its name.
  template <std::size_t N>
  void instantiate_into(Context& context, TokenStream& out, const Binding (&bindings)[N]) const {
    static_assert(N <= kMaxBindings, "an instantiation takes at most kMaxBindings bindings");
    write(context, out, bindings, N, Span::call_site());
  }
  /// A template without placeholders.
  void instantiate_into(Context& context, TokenStream& out) const {
    write(context, out, nullptr, 0, Span::call_site());
  }

  /// Appends the template as `instantiate_into` does, but every token the
  /// template spells takes `span` instead of the call site's: for output
  /// that stands where the input went wrong.
  template <std::size_t N>
  void instantiate_spanned_into(Context& context, TokenStream& out, Span span, const Binding (&bindings)[N]) const {
    static_assert(N <= kMaxBindings, "an instantiation takes at most kMaxBindings bindings");
    write(context, out, bindings, N, span);
  }
  void instantiate_spanned_into(Context& context, TokenStream& out, Span span) const {
    write(context, out, nullptr, 0, span);
  }

  /// The tokens of a template without placeholders, with the call-site
  /// span and their groups paired: to bind as they are.
  TokenSlice spelled() const { return ZORV_ASSERT(slot_count_ == 0), TokenSlice(tokens_, token_count_); }

 private:
  friend class Instantiation;

  void write(Context& context, TokenStream& out, const Binding* bindings, std::size_t count, Span span) const;

  Text text_;
  const Token* tokens_;
  std::size_t token_count_;
  const TemplateSlot* slots_;
  std::size_t slot_count_;
  const std::uint32_t* delimiters_;  // the indices of the `Open` and `Close` tokens, in order
  std::size_t delimiter_count_;
};

namespace template_lexer {

// Each character's class, by its byte: a blank (` `), a letter or `_`
// (`a`), a digit (`0`), a punct (`+`), `'`, `$`, a delimiter (itself), or
// what no template holds (`x`: quotes, backslashes, control and non-ASCII
// bytes). A string literal, whose characters a constant's evaluation reads
// at once.
inline constexpr char kClasses[] =
    "xxxxxxxxx  xx xxxxxxxxxxxxxxxxxx"
    " +x+$++'()++++++0000000000++++++"
    "+aaaaaaaaaaaaaaaaaaaaaaaaaa[x]+a"
    "xaaaaaaaaaaaaaaaaaaaaaaaaaa{+}+x"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";

// Not constexpr, and defined nowhere: a constant whose text has a fault
// calls the one that names it, which fails the core's compile there.
void template_text_does_not_lex();
void template_text_has_a_dollar_that_names_no_placeholder();
void template_text_nests_groups_deeper_than_an_instantiation_holds();
void template_text_names_more_placeholders_than_an_instantiation_holds();

constexpr void refuse(TemplateFault fault) {
  switch (fault) {
    case TemplateFault::None: return;
    case TemplateFault::TooDeep: return template_text_nests_groups_deeper_than_an_instantiation_holds();
    case TemplateFault::NamelessDollar: return template_text_has_a_dollar_that_names_no_placeholder();
    case TemplateFault::TooManyNames: return template_text_names_more_placeholders_than_an_instantiation_holds();
    default: return template_text_does_not_lex();
  }
}

}  // namespace template_lexer

/// Lexes `rust_text` into `tokens`, `slots` and `delimiters`, which have
/// room for what it spells and hold default tokens, or, with all three
/// null, counts what it spells; stops at the first fault.
///
/// One function and one pass over the characters, with a class each from a
/// table and few calls: every step of a constant's evaluation costs the
/// compiler far more than it would cost at run time, and the longest of the
/// core's texts stays far within every compiler's limits on the steps of
/// one evaluation.
constexpr TemplateLexing lex_template(Text rust_text, Token* tokens, TemplateSlot* slots, std::uint32_t* delimiters) {
  const char* const classes = template_lexer::kClasses;
  const char* const text = rust_text.data();
  const std::size_t size = rust_text.size();
  TemplateLexing lexed;
  std::uint32_t open[Template::kMostDepth] = {};  // the `Open` tokens of the groups open, the first `depth`
  char closing[Template::kMostDepth] = {};        // and the characters that close them
  std::size_t depth = 0;
  Text names[Template::kMaxBindings] = {};  // the placeholders' names, each once, the first `name_count`
  std::size_t name_count = 0;
  std::size_t at = 0;
  const auto fail = [&lexed, size](TemplateFault fault, std::size_t where) {
    lexed.fault = fault;
    lexed.fault_at = where;
    return size;
  };
  while (at < size) {
    const char c = text[at];
    const char kind = classes[static_cast<unsigned char>(c)];
    if (kind == ' ') {
      ++at;
      continue;
    }
    if (kind == 'a' || kind == '0' || kind == '$') {
      // A word: an identifier, an integer, or `$`, blanks maybe, and a
      // placeholder's name, which stands before the next token.
      std::size_t start = at;
      if (kind == '$') {
        ++start;
        while (start < size && classes[static_cast<unsigned char>(text[start])] == ' ') ++start;
        if (start == size || classes[static_cast<unsigned char>(text[start])] != 'a') {
          at = fail(TemplateFault::NamelessDollar, at);
          break;
        }
      }
      std::size_t end = start + 1;
      while (end < size && (classes[static_cast<unsigned char>(text[end])] == 'a' ||
                            classes[static_cast<unsigned char>(text[end])] == '0')) {
        ++end;
      }
      const char after = end < size ? text[end] : ' ';
      if (after == '"' || after == '\'' || after == '#') {
        at = fail(TemplateFault::Prefixed, start);
        break;
      }
      const Text word(text + start, end - start);
      if (kind == '$') {
        bool known = false;
        for (std::size_t i = 0; i < name_count && !known; ++i) known = names[i] == word;
        if (!known && name_count == Template::kMaxBindings) {
          at = fail(TemplateFault::TooManyNames, at);
          break;
        }
        if (!known) names[name_count++] = word;
        if (slots != nullptr) slots[lexed.slots] = TemplateSlot{static_cast<std::uint32_t>(lexed.tokens), word};
        ++lexed.slots;
      } else {
        if (kind == '0') {
          std::size_t digit = start;
          while (digit < end && classes[static_cast<unsigned char>(text[digit])] == '0') ++digit;
          if (digit != end) {
            at = fail(TemplateFault::NoDecimalInteger, at);
            break;
          }
          // A `.` after an integer starts a float, but before a field's
          // name or a second `.`, which make a field access and a range.
          const char next = end + 1 < size ? text[end + 1] : ' ';
          if (after == '.' && classes[static_cast<unsigned char>(next)] != 'a' && next != '.') {
            at = fail(TemplateFault::Float, at);
            break;
          }
        }
        if (tokens != nullptr) {
          tokens[lexed.tokens].kind = kind == '0' ? TokenKind::Literal : TokenKind::Ident;
          tokens[lexed.tokens].text = word;
        }
        ++lexed.tokens;
      }
      at = end;
    } else if (kind == '+' || kind == '\'') {
      // A lifetime: a joint `'` before its name, which the word after it
      // spells; a character literal would have a closing `'`.
      // Puncts: operators, each as single-character puncts of which all but
      // the last are joint, unless two start a comment or a shebang line.
      const char next = at + 1 < size ? text[at + 1] : ' ';
      std::size_t length = 1;
      if (kind == '\'') {
        std::size_t end = at + 1;
        while (end < size && (classes[static_cast<unsigned char>(text[end])] == 'a' ||
                              classes[static_cast<unsigned char>(text[end])] == '0')) {
          ++end;
        }
        if (classes[static_cast<unsigned char>(next)] != 'a' || (end < size && text[end] == '\'')) {
          at = fail(TemplateFault::CharacterLiteral, at);
          break;
        }
      } else if (classes[static_cast<unsigned char>(next)] == '+') {
        if (c == '/' && (next == '/' || next == '*')) {
          at = fail(TemplateFault::Comment, at);
          break;
        }
        if (at == 0 && c == '#' && next == '!') {
          at = fail(TemplateFault::ShebangLine, at);
          break;
        }
        length = operator_length(Text(text + at, size - at));
      }
      if (tokens != nullptr) {
        for (std::size_t k = 0; k < length; ++k) {
          Token& token = tokens[lexed.tokens + k];
          token.kind = TokenKind::Punct;
          token.spacing = k + 1 < length || kind == '\'' ? Spacing::Joint : Spacing::Alone;
          token.text = Text(text + at + k, 1);
        }
      }
      lexed.tokens += length;
      at += length;
    } else if (kind == '(' || kind == '[' || kind == '{') {
      if (depth == Template::kMostDepth) {
        at = fail(TemplateFault::TooDeep, at);
        break;
      }
      const auto index = static_cast<std::uint32_t>(lexed.tokens);
      const Delimiter opened = delimiter_opened_by(c);
      if (tokens != nullptr) {
        tokens[index].kind = TokenKind::Open;
        tokens[index].delimiter = opened;
        tokens[index].partner = index;
        delimiters[lexed.delimiters] = index;
      }
      closing[depth] = closing_character(opened);
      open[depth++] = index;
      ++lexed.tokens;
      ++lexed.delimiters;
      ++at;
    } else if (kind == ')' || kind == ']' || kind == '}') {
      if (depth == 0) {
        at = fail(TemplateFault::UnexpectedClose, at);
        break;
      }
      if (closing[depth - 1] != c) {
        at = fail(TemplateFault::MismatchedClose, at);
        break;
      }
      const auto index = static_cast<std::uint32_t>(lexed.tokens);
      const std::uint32_t opener = open[--depth];
      if (tokens != nullptr) {
        tokens[index].kind = TokenKind::Close;
        tokens[index].delimiter = tokens[opener].delimiter;
        tokens[index].partner = opener;
        tokens[opener].partner = index;
        delimiters[lexed.delimiters] = index;
      }
      ++lexed.tokens;
      ++lexed.delimiters;
      ++at;
    } else {
      at = fail(TemplateFault::Character, at);
      break;
    }
  }
  if (lexed.fault == TemplateFault::None && depth != 0) fail(TemplateFault::Unclosed, size);
  return lexed;
}
constexpr TemplateLexing lex_template(Text rust_text) { return lex_template(rust_text, nullptr, nullptr, nullptr); }

/// The sizes of what a text spells, its tokens, placeholders and
/// delimiters, as one template argument, so that a constant's text is
/// counted once.
constexpr std::uint64_t template_sizes(Text rust_text) {
  const TemplateLexing lexing = lex_template(rust_text);
  return lexing.tokens | std::uint64_t{lexing.slots} << 21 | std::uint64_t{lexing.delimiters} << 42;
}

/// A template with its text lexed as it is constructed, which is done as
/// a constant (`ZORV_TEMPLATE`): it holds the tokens that `Template` views,
/// so it stays where it is made.
template <std::uint64_t Sizes>
class LexedTemplate : public Template {
  static constexpr std::size_t kMask = (std::size_t{1} << 21) - 1;
  static constexpr std::size_t kTokens = Sizes & kMask;
  static constexpr std::size_t kSlots = Sizes >> 21 & kMask;
  static constexpr std::size_t kDelimiters = Sizes >> 42 & kMask;

 public:
  constexpr explicit LexedTemplate(Text rust_text)
      : Template(rust_text, tokens_, kTokens, slots_, kSlots, delimiters_, kDelimiters) {
    template_lexer::refuse(lex_template(rust_text, tokens_, slots_, delimiters_).fault);
  }

 private:
  // One more of each, so that no array is empty.
  Token tokens_[kTokens + 1] = {};
  TemplateSlot slots_[kSlots + 1] = {};
  std::uint32_t delimiters_[kDelimiters + 1] = {};
};

}  // namespace zorv

/// A template of `rust_text`, a string literal of the core's: a constant,
/// `static constexpr auto kImpl = ZORV_TEMPLATE("impl $Path::Zero for $Name {}");`,
/// whose text is lexed as the core compiles.
#define ZORV_TEMPLATE(rust_text) ::zorv::LexedTemplate<::zorv::template_sizes(rust_text)>(rust_text)
