#include "syntax/template.h"

#include <utility>
#include <variant>

#include "syntax/lexer.h"

namespace zorv {

Template::Template(std::string_view rust_text) {
  auto lexed = lex(rust_text);
  // Template texts are constants of the core; one that does not lex is a
  // fault of the core itself, and its instantiations come out empty.
  auto* tokens = std::get_if<TokenStream>(&lexed);
  if (tokens == nullptr) return;
  pieces_.reserve(tokens->size());
  for (std::size_t i = 0; i < tokens->size(); ++i) {
    const Token& token = (*tokens)[i];
    if (token.is_punct('$') && i + 1 < tokens->size() && (*tokens)[i + 1].kind == TokenKind::Ident) {
      pieces_.push_back(Piece{Token(), (*tokens)[i + 1].text});
      ++i;
    } else {
      pieces_.push_back(Piece{token, {}});
      ++spelled_size_;
    }
  }
}

void Template::instantiate_into(TokenStream& out, std::initializer_list<Binding> bindings) const {
  for (const Piece& piece : pieces_) {
    if (piece.placeholder.empty()) {
      out.push(piece.token);
      continue;
    }
    for (const Binding& binding : bindings) {
      if (binding.name == piece.placeholder) {
        if (binding.splice) {
          (*binding.splice)(out);
        } else {
          out.append(binding.tokens);
        }
        break;
      }
    }
  }
}

TokenStream Template::instantiate(std::initializer_list<Binding> bindings) const {
  TokenStream out;
  std::size_t size = spelled_size_;
  for (const Piece& piece : pieces_) {
    if (piece.placeholder.empty()) continue;
    for (const Binding& binding : bindings) {
      if (binding.name == piece.placeholder) size += binding.tokens.size();
    }
  }
  out.reserve(size);
  instantiate_into(out, bindings);
  return out;
}

}  // namespace zorv
