#include "testing/expansions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zorv::testing {

Expansion expand_accepted(Derive derive, const TokenStream& input) {
  Expansion expansion = expand(derive, input);
  EXPECT_FALSE(expansion.refused()) << expansion.refusal;
  return expansion;
}

TokenStream with_path_span(TokenSlice expected, std::string_view path, TokenSlice input) {
  const std::string literal = '"' + std::string(path) + '"';
  if (input.size() <= kPathLiteral || input[kPathLiteral].kind != TokenKind::Literal ||
      input[kPathLiteral].text != literal) {
    ADD_FAILURE() << "the input has no path literal " << literal << " at token " << kPathLiteral << ": "
                  << to_rust_text(input);
  }
  TokenStream respanned;
  respanned.reserve(expected.size());
  for (Token token : expected) {
    if (token.is_ident(path)) token.span = Span::of_input(kPathLiteral);
    respanned.push(std::move(token));
  }
  return respanned;
}

TokenSlice inline_method(const TokenStream& tokens, std::string_view name) {
  constexpr std::size_t kInline = 4;  // `#`, `[`, `inline`, `]`
  for (std::size_t i = kInline; i + 1 < tokens.size(); ++i) {
    if (!tokens[i].is_ident("fn") || !tokens[i + 1].is_ident(name)) continue;
    std::size_t body = i;
    while (body < tokens.size() && !tokens[body].is_open(Delimiter::Brace)) ++body;
    if (body == tokens.size()) break;
    return tokens.slice(i - kInline, tokens[body].partner + 1 - (i - kInline));
  }
  ADD_FAILURE() << "no method " << name;
  return {};
}

TokenStream impl_frame(const TokenStream& tokens) {
  TokenStream frame;
  std::size_t i = 0;
  while (i < tokens.size() && !tokens[i].is_ident("impl")) frame.push(tokens[i++]);
  while (i < tokens.size() && !tokens[i].is_open(Delimiter::Brace)) frame.push(tokens[i++]);
  if (i == tokens.size()) return frame;
  frame.push(tokens[i]);
  for (i = tokens[i].partner; i < tokens.size(); ++i) frame.push(tokens[i]);
  return frame;
}

std::vector<std::string_view> method_names(const TokenStream& tokens) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].is_ident("fn")) names.push_back(tokens[i + 1].text);
  }
  return names;
}

}  // namespace zorv::testing
