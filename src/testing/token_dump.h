// Test helpers: readable token dumps and expansions written as Rust text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/token.h"

namespace zorv::testing {

/// One line per token: kind, text, spacing or delimiter, and span origin
/// (`@call` or `@<input index>`).
std::string dump(TokenSlice tokens);

/// Lexes Rust text that stands for a derive's input: every token's span is
/// its own index. Fails the test on a lex error.
TokenStream input_tokens(std::string_view rust_text);

/// Lexes an expected expansion. Every token carries the call-site span,
/// except runs written between `«` and `»`: those must occur exactly once in
/// `input`, and take the spans of that occurrence.
TokenStream expected_tokens(std::string_view rust_text, TokenSlice input);

/// Compares token by token: kind, text, spacing, delimiter and span.
::testing::AssertionResult same_tokens(TokenSlice actual, TokenSlice expected);

}  // namespace zorv::testing
