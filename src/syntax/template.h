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
#include <string_view>
#include <vector>

#include "syntax/token.h"

namespace zorv {

struct Binding {
  std::string_view name;  // without the `$`
  TokenSlice tokens;
};

class Template {
 public:
  /// Lexes `rust_text`, which must be a static string that lexes.
  explicit Template(std::string_view rust_text);

  /// Appends the template to `out` with every placeholder replaced by the
  /// tokens bound to its name.
  void instantiate_into(TokenStream& out, std::initializer_list<Binding> bindings) const;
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
