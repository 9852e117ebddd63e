// Templates: generated code written as the Rust text it spells.
//
// `$Name`-style placeholders stand for token sequences bound at
// instantiation. A template is lexed once, when it is constructed; keep
// templates in function-local statics so every process lexes each one once,
// safely across threads. Tokens the template spells carry the call-site span;
// bound tokens keep theirs.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "syntax/token.h"

namespace zorv {

/// A placeholder's tokens written by a function straight into the stream
/// being instantiated: for contents that other templates make, so that they
/// are never built apart and then copied. It refers to the function, which
/// must outlive it, as a lambda in the same full expression does.
class Splice {
 public:
  template <typename Write, typename = std::enable_if_t<std::is_invocable_v<const Write&, TokenStream&>>>
  Splice(const Write& write)  // NOLINT: a function is usable wherever a splice is
      : write_(&write), call_(&call<Write>) {}

  void operator()(TokenStream& out) const { call_(write_, out); }

 private:
  template <typename Write>
  static void call(const void* write, TokenStream& out) {
    (*static_cast<const Write*>(write))(out);
  }

  const void* write_;
  void (*call_)(const void*, TokenStream&);
};

struct Binding {
  Binding(std::string_view name, TokenSlice tokens) : name(name), tokens(tokens) {}
  Binding(std::string_view name, Splice splice) : name(name), splice(splice) {}

  std::string_view name;  // without the `$`
  TokenSlice tokens;
  std::optional<Splice> splice;  // writes the tokens instead, when set
};

class Template {
 public:
  /// Lexes `rust_text`, which must be a static string that lexes.
  explicit Template(std::string_view rust_text);

  /// Appends the template to `out` with every placeholder replaced by the
  /// tokens bound to its name.
  void instantiate_into(TokenStream& out, std::initializer_list<Binding> bindings) const;
  /// A new stream, reserved for the tokens of the template and of the bound
  /// slices.
  TokenStream instantiate(std::initializer_list<Binding> bindings) const;

  /// The number of tokens of one instantiation without its placeholders.
  std::size_t spelled_size() const { return spelled_size_; }

 private:
  struct Piece {
    Token token;                   // when `placeholder` is empty
    std::string_view placeholder;  // the name after `$`
  };
  std::vector<Piece> pieces_;
  std::size_t spelled_size_ = 0;
};

}  // namespace zorv
