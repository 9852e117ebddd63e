/*
 * Tests what the derives share: a parse failure that becomes `compile_error!` tokens, the spans on
 * those tokens, and the lookup of derives by number. The helper builds the expected tokens one by
 * one, without the templates that `compile_error` uses, so a mistake in a template shows up as a
 * difference.
 */
#include "expand.h"

#include <gtest/gtest.h>

#include "syntax/context.h"
#include "syntax/literal.h"
#include "testing/expansions.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::Expansion;
using testing::expansion_of;
using testing::input_tokens;
using testing::same_tokens;
using testing::test_arena;

// `::core::compile_error! { "message" }` with the path at `start` and the
// braces and message at `end`.
void push_compile_error(TokenStream& out, Text message, Span start, Span end) {
  // `::` is two punctuation tokens; `Joint` on the first says that the second follows it directly.
  out.push_punct(':', Spacing::Joint, start);
  out.push_punct(':', Spacing::Alone, start);
  out.push_ident("core", start);
  out.push_punct(':', Spacing::Joint, start);
  out.push_punct(':', Spacing::Alone, start);
  out.push_ident("compile_error", start);
  out.push_punct('!', Spacing::Alone, start);
  out.open(Delimiter::Brace, end);
  out.push(Token::literal(encode_string_literal(test_arena(), message), end));
  out.close(end);
}

TEST(ExpandTest, AParseFailureBecomesCompileErrorsAndNothingElse) {
  const char* cases[] = {
      "struct Meters(f64 = 1);",
      "struct 5;",
      "enum E { A = }",
      "#[zorv_traits = 5] struct S(u8 = 1);",
      "",
  };
  for (const char* text : cases) {
    const TokenStream input = input_tokens(text);
    // A separate parse of the same input supplies the diagnostic, so the expected message and
    // spans follow the parser's wording.
    Context parsing(test_arena());
    parse_type_definition(parsing, input);
    ASSERT_EQ(parsing.failure(), FailureKind::ParseError) << text;
    const Diagnostic& error = parsing.diagnostic();
    TokenStream expected(test_arena());
    push_compile_error(expected, error.message, error.start, error.end);
    // Two derives give the same output, because `expand` returns before it calls the derive's own
    // function when the parse fails.
    for (Derive derive : {Derive::Zero, Derive::One}) {
      const Expansion expansion = expansion_of(derive, input);
      EXPECT_FALSE(expansion.refused()) << text;
      EXPECT_TRUE(same_tokens(expansion.tokens, expected)) << text;
    }
  }
}

TEST(ExpandTest, ACompileErrorSpansTheFirstAndLastTokenOfTheMessage) {
  const Diagnostic diagnostics[] = {
      {"expected `,` or `)` after a field type, found `=`", Span::of_input(3), Span::of_input(4)},
      {"a \"quoted\"\nsecond line", Span::call_site(), Span::call_site()},
  };
  for (const Diagnostic& diagnostic : diagnostics) {
    TokenStream expected(test_arena());
    push_compile_error(expected, diagnostic.message, diagnostic.start, diagnostic.end);
    Context context(test_arena());
    TokenStream output(test_arena());
    compile_error(context, diagnostic, output);
    EXPECT_FALSE(context.failed()) << context.message();
    EXPECT_TRUE(same_tokens(output, expected)) << diagnostic.message;
    TextBuilder message(test_arena());
    // Token 8 is the message: the path and `!` take 0 to 6 and the opening brace takes 7. Decoding
    // it must give back the quotes and the line break.
    EXPECT_TRUE(decode_string_literal(output[8].text, message)) << diagnostic.message;
    EXPECT_EQ(message.text(), diagnostic.message);
  }
}

TEST(ExpandTest, NamesTheDerivesInTableOrder) {
  EXPECT_EQ(derive_name(Derive::Zero), "Zero");
  EXPECT_EQ(derive_name(Derive::One), "One");
  // 99 lies past the ten rows of the table, so the name is empty and `expand` refuses before it
  // parses.
  EXPECT_EQ(derive_name(static_cast<Derive>(99)), "");
  const Expansion unknown = expansion_of(static_cast<Derive>(99), input_tokens("struct S(u8);"));
  EXPECT_EQ(unknown.refusal, "zorv-derive has no derive number 99");
}

}  // namespace
}  // namespace zorv
