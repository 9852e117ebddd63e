// The lexer of templates' texts, which the generator of the core's
// template tables (tools/template-tables) and the tests run: the core
// itself reads only the tables it writes (`template.h`).
//
// A template's text is the core's own and needs only identifiers,
// lifetimes, decimal integers, punctuation and groups, between blanks. So
// that every text this takes lexes as the host lexes it, it refuses whatever
// else could stand there: a word right before a quote or a `#` (the prefix
// of a literal or a raw identifier), an integer right before a `.` that is
// no field access (a float), a comment and a shebang line; and what an
// instantiation could not hold: groups nested deeper than
// `Template::kMostDepth`, a `$` that names no placeholder and more
// placeholders' names than `Template::kMaxBindings`. The tools' lexer
// (`lexer.h`) reads all of Rust text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/template.h"
#include "syntax/token.h"

namespace zorv {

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

namespace template_lexer {

// Each character's class, by its byte: a blank (` `), a letter or `_`
// (`a`), a digit (`0`), a punct (`+`), `'`, `$`, a delimiter (itself), or
// what no template holds (`x`: quotes, backslashes, control and non-ASCII
// bytes): 32 bytes a line, by rows of ASCII.
inline constexpr char kClasses[] =
    "xxxxxxxxx  xx xxxxxxxxxxxxxxxxxx"
    " +x+$++'()++++++0000000000++++++"
    "+aaaaaaaaaaaaaaaaaaaaaaaaaa[x]+a"
    "xaaaaaaaaaaaaaaaaaaaaaaaaaa{+}+x"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";

}  // namespace template_lexer

/// Lexes `rust_text` into `tokens`, `slots` and `delimiters`, which have
/// room for what it spells and hold default tokens, or, with all three
/// null, counts what it spells; stops at the first fault.
TemplateLexing lex_template(Text rust_text, Token* tokens, TemplateSlot* slots, std::uint32_t* delimiters);
/// Counts what `rust_text` spells.
inline TemplateLexing lex_template(Text rust_text) { return lex_template(rust_text, nullptr, nullptr, nullptr); }

/// The size of the records of a lexed text: one for each token and each
/// placeholder.
constexpr std::size_t template_records_size(const TemplateLexing& lexing) {
  return (lexing.tokens + lexing.slots) * kTemplateRecordSize;
}

/// Writes the records of a text that `lex_template` lexed into `tokens` and
/// `slots` to `records`, which has room for `template_records_size`: what
/// a `TemplateTable` holds of the text.
void encode_template(Text rust_text, const TemplateLexing& lexing, const Token* tokens, const TemplateSlot* slots,
                     unsigned char* records);

}  // namespace zorv
