/*
 * Runs a derive on input tokens and cuts its output into the pieces that tests compare. The
 * streams built here lie in the test arena, but `inline_method` returns a view into the tokens it
 * is given. Both `inline_method` and `impl_frame` use `partner` as an index into their argument,
 * so they need tokens whose partners count from its first token.
 */
#include "testing/expansions.h"

#include <gtest/gtest.h>

#include "syntax/context.h"
#include "testing/token_dump.h"

namespace zorv::testing {

Expansion expansion_of(Derive derive, TokenSlice input) {
  Context context(test_arena());
  Expansion expansion{expand(context, derive, input), {}};
  switch (context.failure()) {
    case FailureKind::None: break;
    case FailureKind::Refusal: expansion.refusal = str(context.message()); break;
    case FailureKind::ParseError:
    case FailureKind::Fault: ADD_FAILURE() << "the core failed: " << context.message(); break;
    case FailureKind::OutOfMemory: ADD_FAILURE() << "the core ran out of memory"; break;
  }
  return expansion;
}

Expansion expand_accepted(Derive derive, TokenSlice input) {
  Expansion expansion = expansion_of(derive, input);
  EXPECT_FALSE(expansion.refused()) << expansion.refusal;
  return expansion;
}

TokenStream with_path_span(TokenSlice expected, std::string_view path, TokenSlice input) {
  const std::string literal = '"' + std::string(path) + '"';
  if (input.size() <= kPathLiteral || input[kPathLiteral].kind != TokenKind::Literal ||
      str(input[kPathLiteral].text) != literal) {
    // This failure is not fatal: the respanned stream is still built and returned.
    ADD_FAILURE() << "the input has no path literal " << literal << " at token " << kPathLiteral << ": "
                  << rust_text(input);
  }
  TokenStream respanned(test_arena());
  respanned.reserve(expected.size());
  for (Token token : expected) {
    if (token.is_ident(text_of(path))) token.span = Span::of_input(kPathLiteral);
    respanned.push(token);
  }
  return respanned;
}

TokenSlice inline_method(TokenSlice tokens, std::string_view name) {
  constexpr std::size_t kInline = 4;  // `#`, `[`, `inline`, `]`
  // Starting at 4 keeps `i - kInline` from wrapping below zero.
  for (std::size_t i = kInline; i + 1 < tokens.size(); ++i) {
    if (!tokens[i].is_ident("fn") || str(tokens[i + 1].text) != name) continue;
    std::size_t body = i;
    while (body < tokens.size() && !tokens[body].is_open(Delimiter::Brace)) ++body;
    if (body == tokens.size()) break;
    // With `fn` at 4 and a body whose closing brace is at 15, this is the slice of 16 tokens from
    // 0.
    return tokens.slice(i - kInline, tokens[body].partner + 1 - (i - kInline));
  }
  ADD_FAILURE() << "no method " << name;
  return {};
}

TokenStream impl_frame(TokenSlice tokens) {
  TokenStream frame(test_arena());
  // `impl` is looked for first because the wrapper opens a brace of its own before it, which would
  // otherwise be taken for the impl's body.
  std::size_t i = 0;
  while (i < tokens.size() && !tokens[i].is_ident("impl")) frame.push(tokens[i++]);
  while (i < tokens.size() && !tokens[i].is_open(Delimiter::Brace)) frame.push(tokens[i++]);
  if (i == tokens.size()) return frame;
  frame.push(tokens[i]);
  // Going on from the partner keeps the closing brace and drops what lies between.
  for (i = tokens[i].partner; i < tokens.size(); ++i) frame.push(tokens[i]);
  return frame;
}

std::vector<std::string> method_names(TokenSlice tokens) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].is_ident("fn")) names.push_back(str(tokens[i + 1].text));
  }
  return names;
}

}  // namespace zorv::testing
