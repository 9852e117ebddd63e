// Templates: generated code written as the Rust text it spells.
//
// A template is the text itself, a constant of the core: `$Name`-style
// placeholders in it stand for tokens bound at instantiation. Each has a
// name, unique in the core, and `ZORV_TEMPLATE(name, text)` binds the text
// to the table of that name in `template_tables.h`, which a generator of
// the repo (tools/template-tables) writes from the core's texts: a string
// literal of records, one for each token and each placeholder, which the
// compiler reads as it lexes the literal. A text edited without its table
// regenerated fails the core's compile where its length changed, and the
// generator's test wherever it changed.
//
// Instantiating decodes the records into the output with the call-site
// span, or the span given, copies each placeholder's bound tokens, which
// keep their spans, or has the placeholder's writer write them there, and
// pairs the delimiters where they land. Nothing is lexed while a derive
// runs, nor while the core compiles.
//
// Whatever is wrong with a template is a fault of the core, and none passes
// unnoticed. A fault of the text itself (a text that does not lex, a `$`
// that names no placeholder, groups nested deeper or more placeholders than
// an instantiation holds) is the generator's refusal (`template_lexer.h`
// has its rules). A fault of an instantiation (a placeholder without a
// binding, a binding that no placeholder takes) records a fault on the
// context, with a message that names the template; the C interface reports
// it as an internal failure, never as output.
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

/// A template's records: each is `kTemplateRecordSize` bytes, a code (one of
/// `kRecord...`) and where in the template's text its text starts (two
/// bytes, the low first) and how long it is (one byte). A placeholder's text
/// is its name, a delimiter's empty.
inline constexpr std::size_t kTemplateRecordSize = 4;
inline constexpr std::uint8_t kRecordIdent = 0;
inline constexpr std::uint8_t kRecordLiteral = 1;
inline constexpr std::uint8_t kRecordAlonePunct = 2;
inline constexpr std::uint8_t kRecordJointPunct = 3;
inline constexpr std::uint8_t kRecordOpen = 4;   // and its `Delimiter` added
inline constexpr std::uint8_t kRecordClose = 8;  // and its `Delimiter` added
inline constexpr std::uint8_t kRecordPlaceholder = 12;

/// What the generator wrote of a text: its records, how many tokens and
/// placeholders they hold, and the size of the literal it read.
struct TemplateTable {
  const char* records;
  std::size_t tokens;
  std::size_t slots;
  std::size_t text_size;
};

class Template {
 public:
  /// An instantiation takes at most this many bindings, and a text names at
  /// most this many placeholders.
  static constexpr std::size_t kMaxBindings = 8;
  /// The deepest nesting of groups in a text.
  static constexpr std::size_t kMostDepth = 16;

  /// `rust_text` with the records of its table: `ZORV_TEMPLATE`'s constants,
  /// and the tests' texts.
  constexpr Template(Text rust_text, const TemplateTable& table)
      : text_(rust_text), records_(table.records), token_count_(table.tokens), slot_count_(table.slots) {}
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

 private:
  friend class Instantiation;

  void write(Context& context, TokenStream& out, const Binding* bindings, std::size_t count, Span span) const;

  Text text_;
  const char* records_;
  std::size_t token_count_;
  std::size_t slot_count_;
};

/// Fails the core's compile where a template's text and its table do not
/// have the same size.
template <bool Fresh>
constexpr void check_template_table() {
  static_assert(Fresh, "a template's text differs from its table: regenerate syntax/template_tables.h");
}

}  // namespace zorv

#include "syntax/template_tables.h"

/// The template `name` of `rust_text`, a string literal of the core's: a
/// constant,
/// `static constexpr auto kImpl = ZORV_TEMPLATE(zero_impl, "impl $Path::Zero for $Name {}");`,
/// whose tokens are those of the table `name`.
#define ZORV_TEMPLATE(name, rust_text)                                                                 \
  (::zorv::check_template_table<sizeof(rust_text) == ::zorv::template_tables::name.text_size>(), \
   ::zorv::Template(rust_text, ::zorv::template_tables::name))
