#include "syntax/template.h"

#include <utility>
#include <variant>

#include "syntax/lexer.h"

namespace zorv {

namespace {

// Placeholder names differ in their first letters more often than not, so
// those are compared before the whole names.
const Binding* find_binding(std::string_view placeholder, const Binding* bindings, std::size_t count) {
  for (const Binding* binding = bindings; binding != bindings + count; ++binding) {
    if (binding->name.size() == placeholder.size() && binding->name[0] == placeholder[0] &&
        binding->name == placeholder) {
      return binding;
    }
  }
  return nullptr;
}

}  // namespace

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
      placeholders_.push_back((*tokens)[i + 1].text);
      ++i;
    } else {
      pieces_.push_back(Piece{token, {}});
      ++spelled_size_;
    }
  }
}

void Template::write(TokenStream& out, const Binding* bindings, std::size_t count) const {
  for (const Piece& piece : pieces_) {
    if (piece.placeholder.empty()) {
      out.push(piece.token);
      continue;
    }
    const Binding* binding = find_binding(piece.placeholder, bindings, count);
    if (binding == nullptr) continue;
    if (binding->splice) {
      (*binding->splice)(out);
    } else {
      out.append(binding->tokens);
    }
  }
}

TokenStream Template::instantiate(std::initializer_list<Binding> bindings) const {
  TokenStream out;
  out.reserve(size(bindings));
  instantiate_into(out, bindings);
  return out;
}

std::size_t Template::size(const Binding* bindings, std::size_t count) const {
  std::size_t size = spelled_size_;
  for (const std::string_view placeholder : placeholders_) {
    if (const Binding* binding = find_binding(placeholder, bindings, count)) size += binding->size();
  }
  return size;
}

}  // namespace zorv
