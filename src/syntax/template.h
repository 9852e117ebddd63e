// Templates: generated code written as the Rust text it spells.
//
// `$Name`-style placeholders stand for token sequences bound at
// instantiation. A template is lexed once, when it is constructed; keep
// templates in function-local statics so every process lexes each one once,
// safely across threads. Tokens the template spells carry the call-site span;
// bound tokens keep theirs.
#pragma once

#include <array>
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
/// must outlive it, as a lambda in the same full expression does, and it
/// knows how many tokens the function writes, so that the stream they go
/// into is reserved once for all of them.
class Splice {
 public:
  template <typename Write, typename = std::enable_if_t<std::is_invocable_v<const Write&, TokenStream&>>>
  Splice(const Write& write, std::size_t size) : write_(&write), call_(&call<Write>), size_(size) {}

  void operator()(TokenStream& out) const { call_(write_, out); }
  std::size_t size() const { return size_; }

 private:
  template <typename Write>
  static void call(const void* write, TokenStream& out) {
    (*static_cast<const Write*>(write))(out);
  }

  const void* write_;
  void (*call_)(const void*, TokenStream&);
  std::size_t size_;
};

struct Binding {
  Binding(std::string_view name, TokenSlice tokens) : name(name), tokens(tokens) {}
  Binding(std::string_view name, Splice splice) : name(name), splice(splice) {}

  /// The number of tokens that replace the placeholder.
  std::size_t size() const { return splice ? splice->size() : tokens.size(); }

  std::string_view name;  // without the `$`
  TokenSlice tokens;
  std::optional<Splice> splice;  // writes the tokens instead, when set
};

class Template {
 public:
  /// Lexes `rust_text`, which must be a static string that lexes.
  explicit Template(std::string_view rust_text);

  /// Appends the template to `out` with every placeholder replaced by the
  /// tokens bound to its name. The bindings are a braced list, or an array
  /// when counting the tokens of a loop and writing them share one.
  void instantiate_into(TokenStream& out, std::initializer_list<Binding> bindings) const {
    write(out, bindings.begin(), bindings.size());
  }
  template <std::size_t N>
  void instantiate_into(TokenStream& out, const std::array<Binding, N>& bindings) const {
    write(out, bindings.data(), N);
  }

  /// A new stream, reserved for exactly the tokens of the instantiation.
  TokenStream instantiate(std::initializer_list<Binding> bindings) const;

  /// The number of tokens that `instantiate_into` appends.
  std::size_t size(std::initializer_list<Binding> bindings) const { return size(bindings.begin(), bindings.size()); }
  template <std::size_t N>
  std::size_t size(const std::array<Binding, N>& bindings) const {
    return size(bindings.data(), N);
  }

 private:
  struct Piece {
    Token token;                   // when `placeholder` is empty
    std::string_view placeholder;  // the name after `$`
  };

  void write(TokenStream& out, const Binding* bindings, std::size_t count) const;
  std::size_t size(const Binding* bindings, std::size_t count) const;

  std::vector<Piece> pieces_;
  std::vector<std::string_view> placeholders_;  // in order, for counting without walking every piece
  std::size_t spelled_size_ = 0;
};

}  // namespace zorv
