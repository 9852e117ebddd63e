// Templates: generated code written as the Rust text it spells.
//
// A template is the text itself, a constant of the core: `$Name`-style
// placeholders in it stand for tokens bound at instantiation. Instantiating
// spells the text's tokens into the output, with the call-site span, and
// copies each placeholder's bound tokens, which keep their spans, or has
// the placeholder's writer write them there. A
// template needs no preparation, so it is a `constexpr` value and nothing
// is lexed before its first use; an expansion lexes each text once, at its
// first instantiation, and keeps it on its context.
//
// Whatever is wrong with a template is a fault of the core, and none passes
// unnoticed: a text that does not lex, a `$` that names no placeholder, a
// placeholder without a binding and a binding that no placeholder takes each
// record a fault on the context, with a message that names the template.
// The C interface reports it as an internal failure, never as output.
#pragma once

#include <cstddef>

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

class Template {
 public:
  /// An instantiation takes at most this many bindings.
  static constexpr std::size_t kMaxBindings = 8;

  /// `rust_text` is a static string of identifiers, lifetimes, decimal
  /// integers, punctuation, groups and placeholders.
  constexpr explicit Template(Text rust_text) : text_(rust_text) {}

  /// Appends the template to `out` with every placeholder replaced by the
  /// tokens bound to its name.
  template <std::size_t N>
  void instantiate_into(Context& context, TokenStream& out, const Binding (&bindings)[N]) const {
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
    write(context, out, bindings, N, span);
  }
  void instantiate_spanned_into(Context& context, TokenStream& out, Span span) const {
    write(context, out, nullptr, 0, span);
  }

  Text text() const { return text_; }

 private:
  void write(Context& context, TokenStream& out, const Binding* bindings, std::size_t count, Span span) const;

  Text text_;
};

/// Appends the tokens of `rust_text`, a static string of the core's without
/// placeholders (a type that a table names), with the call-site span.
void append_spelled(Context& context, TokenStream& out, Text rust_text);

}  // namespace zorv
