// Test helpers: readable token dumps, expansions written as Rust text, and
// memory that runs out.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "syntax/context.h"
#include "syntax/lexer.h"
#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv {

/// Prints a text as it is, for gtest's messages about texts.
std::ostream& operator<<(std::ostream& out, Text text);

/// Compares a text with a string of the standard library's, as tests do.
/// Templates that take neither side by a conversion, so that a string
/// literal still compares as a `Text` and a `std::string` as itself.
template <typename T, typename String>
using IfTextAndString = std::enable_if_t<std::is_same_v<T, Text> && (std::is_same_v<String, std::string> ||
                                                                       std::is_same_v<String, std::string_view>),
                                         bool>;
template <typename T, typename String>
IfTextAndString<T, String> operator==(const T& text, const String& string) {
  return text == Text(string.data(), string.size());
}
template <typename T, typename String>
IfTextAndString<T, String> operator==(const String& string, const T& text) {
  return text == Text(string.data(), string.size());
}
template <typename T, typename String>
IfTextAndString<T, String> operator!=(const T& text, const String& string) {
  return !(text == Text(string.data(), string.size()));
}
template <typename T, typename String>
IfTextAndString<T, String> operator!=(const String& string, const T& text) {
  return !(text == Text(string.data(), string.size()));
}

namespace testing {

/// The arena of the calling thread that the streams of these helpers live
/// in, and that tests may give the streams and texts they make themselves:
/// it lives as long as the thread, so they never dangle.
Arena& test_arena();

/// A lex as the tests read it: what `lex` made, and the failure and the
/// message that it left on a context of its own.
struct Lexed : LexedSource {
  explicit Lexed(LexedSource&& lexed) : LexedSource(static_cast<LexedSource&&>(lexed)) {}

  FailureKind failure = FailureKind::None;
  Text message;

  bool failed() const { return failure != FailureKind::None; }
};

/// Lexes `source` in `arena`, as the tools do; the tokens view `source`.
Lexed lex_in(Arena& arena, Text source);

/// Gives an arena `blocks` blocks of memory from `malloc`, and none after
/// them: each allocation that the code under test makes can fail in turn.
/// With `Failing::OnlyTheNext`, the allocations after the one that fails get
/// memory again, so that a caller that goes on past a failure is seen. It
/// counts the allocations asked for and the blocks not given back.
struct RationedAllocator {
  enum class Failing { AllAfter, OnlyTheNext };

  explicit RationedAllocator(std::size_t blocks, Failing failing = Failing::AllAfter)
      : blocks(blocks), failing(failing) {}

  Allocator allocator() { return Allocator{allocate, release, this}; }
  static void* allocate(void* context, std::size_t size);
  static void release(void* context, void* block);

  std::size_t blocks;
  Failing failing;
  std::size_t allocations = 0;
  std::size_t outstanding = 0;
};

/// A text's copy in the standard library's string, to compare or print.
std::string str(Text text);
/// A copy of `text` in the test arena, for the core's functions that take a
/// `Text`.
Text text_of(std::string_view text);

/// One line per token: kind, text, spacing or delimiter, and span origin
/// (`@call` or `@<input index>`).
std::string dump(TokenSlice tokens);

/// The tokens as Rust text, one space between tokens unless a punct is
/// joint: for messages; not a pretty-printer.
std::string rust_text(TokenSlice tokens);

/// The tokens of `tokens` to write, for tests that build streams the core
/// never makes: writing them can break the partners of delimiters, so the
/// core itself never does.
Token* mutable_tokens(TokenStream& tokens);

/// Lexes Rust text that stands for a derive's input: every token's span is
/// its own index. Fails the test on a lex error. The tokens view a copy of
/// the text in the test arena.
TokenStream input_tokens(std::string_view rust_text);

/// Lexes an expected expansion. Every token carries the call-site span,
/// except the tokens written between `«` and `»`: their sequence must occur
/// exactly once in `input`, and they take the spans of that occurrence.
TokenStream expected_tokens(std::string_view rust_text, TokenSlice input);

/// Compares token by token: kind, text, spacing, delimiter and span.
::testing::AssertionResult same_tokens(TokenSlice actual, TokenSlice expected);

}  // namespace testing
}  // namespace zorv
