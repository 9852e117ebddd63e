#include "testing/token_dump.h"

#include <algorithm>
#include <vector>

#include "syntax/lexer.h"

namespace zorv::testing {
namespace {

std::string describe(const Token& token) {
  std::string line(kind_name(token.kind));
  line += ' ';
  if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
    line += delimiter_name(token.delimiter);
  } else {
    line += token.text;
  }
  if (token.kind == TokenKind::Punct) line += token.spacing == Spacing::Joint ? " joint" : " alone";
  line += token.span.is_call_site() ? " @call" : " @" + std::to_string(token.span.input_index());
  return line;
}

TokenStream lex_or_fail(std::string_view rust_text) {
  LexedSource lexed = lex(rust_text);
  if (lexed.failed()) {
    ADD_FAILURE() << "cannot lex test text at byte " << lexed.error.offset << ": " << lexed.error.message
                  << "\n" << rust_text;
    return TokenStream();
  }
  return std::move(lexed.tokens);
}

bool same_token(const Token& a, const Token& b) {
  if (a.kind != b.kind || a.span != b.span) return false;
  switch (a.kind) {
    case TokenKind::Punct: return a.text == b.text && a.spacing == b.spacing;
    case TokenKind::Open:
    case TokenKind::Close: return a.delimiter == b.delimiter;
    default: return a.text == b.text;
  }
}

bool same_shape(const Token& a, const Token& b) {
  Token b_with_spans_of_a = b;
  b_with_spans_of_a.span = a.span;
  return same_token(a, b_with_spans_of_a);
}

// Marks become `$` plus one of these identifiers, which no test text uses.
constexpr std::string_view kRunStart = "__input_run_start";
constexpr std::string_view kRunEnd = "__input_run_end";

}  // namespace

std::string dump(TokenSlice tokens) {
  std::string out;
  for (const Token& token : tokens) {
    out += describe(token);
    out += '\n';
  }
  return out;
}

TokenStream input_tokens(std::string_view rust_text) {
  TokenStream tokens = lex_or_fail(rust_text);
  mark_as_input(tokens);
  return tokens;
}

TokenStream expected_tokens(std::string_view rust_text, TokenSlice input) {
  std::string marked;
  for (std::size_t i = 0; i < rust_text.size(); ++i) {
    if (rust_text.substr(i, 2) == "«") {
      marked += " $";
      marked += kRunStart;
      marked += ' ';
      ++i;
    } else if (rust_text.substr(i, 2) == "»") {
      marked += " $";
      marked += kRunEnd;
      marked += ' ';
      ++i;
    } else {
      marked += rust_text[i];
    }
  }
  // The lexed tokens view `marked`, so copy each into an owned token.
  const TokenStream lexed = lex_or_fail(marked);
  TokenStream expected;
  std::vector<Token> run;
  bool in_run = false;
  for (std::size_t i = 0; i < lexed.size(); ++i) {
    Token token = lexed[i];
    if (token.is_punct('$') && i + 1 < lexed.size() &&
        (lexed[i + 1].is_ident(kRunStart) || lexed[i + 1].is_ident(kRunEnd))) {
      in_run = lexed[i + 1].is_ident(kRunStart);
      ++i;
      if (in_run) continue;
      std::size_t found = input.size();
      std::size_t matches = 0;
      for (std::size_t at = 0; at + run.size() <= input.size(); ++at) {
        bool all = true;
        for (std::size_t k = 0; k < run.size() && all; ++k) all = same_shape(input[at + k], run[k]);
        if (all) {
          ++matches;
          found = at;
        }
      }
      if (matches != 1) {
        ADD_FAILURE() << "the run «" << to_rust_text(TokenSlice(run.data(), run.size())) << "» occurs "
                      << matches << " times in the input, not once";
      } else {
        for (std::size_t k = 0; k < run.size(); ++k) expected.push(input[found + k]);
      }
      run.clear();
      continue;
    }
    if (token.kind != TokenKind::Open && token.kind != TokenKind::Close) {
      token = Token::owned(token.kind, std::string(token.text), Span::call_site());
      token.spacing = lexed[i].spacing;
    }
    if (in_run) {
      run.push_back(token);
    } else {
      expected.push(token);
    }
  }
  return expected;
}

::testing::AssertionResult same_tokens(TokenSlice actual, TokenSlice expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  std::size_t first_difference = common;
  for (std::size_t i = 0; i < common; ++i) {
    if (!same_token(actual[i], expected[i])) {
      first_difference = i;
      break;
    }
  }
  if (first_difference == common && actual.size() == expected.size()) {
    return ::testing::AssertionSuccess();
  }
  const std::size_t from = first_difference < 4 ? 0 : first_difference - 4;
  auto window = [&](TokenSlice tokens) {
    const std::size_t to = std::min(tokens.size(), first_difference + 4);
    return from < to ? dump(TokenSlice(tokens.begin() + from, to - from)) : std::string("(nothing)\n");
  };
  return ::testing::AssertionFailure()
         << "tokens differ at index " << first_difference << " (actual " << actual.size()
         << " tokens, expected " << expected.size() << ")\n--- actual from index " << from << ":\n"
         << window(actual) << "--- expected from index " << from << ":\n"
         << window(expected) << "--- actual as text:\n"
         << to_rust_text(actual) << "\n--- expected as text:\n"
         << to_rust_text(expected);
}

}  // namespace zorv::testing
