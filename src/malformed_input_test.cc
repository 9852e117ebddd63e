// Malformed token streams through the C interface: each gets the
// `compile_error!` output, whose message says what was expected and what
// came instead, spanned at the offending tokens; never a refusal or a crash.
#include <gtest/gtest.h>

#include <string>

#include "abi.h"
#include "expand.h"
#include "syntax/literal.h"
#include "testing/records.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expand_records;
using testing::input_tokens;
using testing::record_text;
using testing::records_of;
using testing::Result;
using testing::text_of;

// One malformed input with the message and the spans expected for it; spans are token indices in
// which opening and closing delimiters count too.
struct MalformedCase {
  // Names the case in failure reports, together with the derive.
  const char* what;
  const char* input;
  const char* message;
  std::uint32_t start;  // the span of the first offending token, or ZORV_CALL_SITE
  std::uint32_t end;    // of the last
};

// Each input goes through ten derives with one expected result, so the error may not depend on the
// derive. When the input ends too early, the error sits on its last token: `#[a] #[b]` has tokens
// 0 to 7 and reports 7. An empty stream has no token to point at and falls back to the call site.
// An unclosed generic list is reported at its opening `<`, token 2 in `struct S<T(u8);`.
TEST(MalformedInput, GetsACompileErrorSayingWhatWasExpectedAtTheOffendingTokens) {
  const MalformedCase cases[] = {
      {"an empty stream", "", "expected a type definition, found the end of the input", ZORV_CALL_SITE,
       ZORV_CALL_SITE},
      {"only attributes", "#[a] #[b]", "expected `struct`, `enum` or `union`, found the end of the input", 7, 7},
      {"a truncated struct", "pub struct S", "expected `where`, `{`, `(` or `;` after the struct name, found the end of the input", 2, 2},
      {"a truncated enum", "enum E", "expected `where` or `{` after the enum name, found the end of the input", 1, 1},
      {"a truncated keyword", "pub struct", "expected an identifier after `struct`, found the end of the input", 1,
       1},
      {"a missing name", "struct { a: u8 }", "expected an identifier after `struct`, found `{`", 1, 5},
      {"a missing variant name", "enum E { = 1 }", "expected a variant name, found `=`", 3, 3},
      {"a missing field name", "struct S { : u8 }", "expected a field name, found `:`", 3, 3},
      {"a number for a name", "struct 5;", "expected an identifier after `struct`, found the literal `5`", 1, 1},
      {"a keyword for a name", "enum fn {}", "expected an identifier after `enum`, found `fn`", 1, 1},
      {"an unclosed generic parameter list", "struct S<T(u8);", "expected `>` to close the generic parameters",
       2, 2},
      {"an unclosed generic argument list", "struct S(Vec<u8);", "expected `>` to close the generic arguments", 4,
       4},
      {"a stray `=` after the name", "struct S = 5;",
       "expected `where`, `{`, `(` or `;` after the struct name, found `=`", 2, 2},
      {"a stray `=` after a field type", "struct S(u8 = 1);",
       "expected `,` or `)` after a field type, found `=`", 4, 4},
      {"a discriminant with nothing after `=`", "enum E { A = }", "expected an expression after `=`, found `}`",
       5, 5},
      {"a discriminant with a comma after `=`", "enum E { A =, B }",
       "expected an expression after `=`, found `,`", 5, 5},
      {"an attribute without brackets", "# struct S;", "expected `[` after `#`, found `struct`", 1, 1},
      {"an attribute in parentheses", "#(a) struct S;", "expected `[` after `#`, found `(`", 1, 3},
      {"an inner attribute", "#![a] struct S;", "inner attributes `#![...]` are not allowed on a type definition",
       0, 1},
      {"another item", "fn f() {}", "expected `struct`, `enum` or `union`, found `fn`", 0, 0},
      {"a second item", "struct S; struct T;", "unexpected `struct` after the end of the item", 3, 3},
      {"a union without a body", "union U;", "expected `where` or `{` after the union name, found `;`", 2, 2},
  };
  // `::core::compile_error!` at the start span, `{ "message" }` at the end span.
  constexpr std::size_t kPath = 7;
  // The path is `:`, `:`, `core`, `:`, `:`, `compile_error`, `!`, which puts `compile_error` at
  // record 5. The opening brace, the message literal and the closing brace bring the total to ten,
  // with the literal at record 8.
  constexpr std::size_t kRecords = kPath + 3;
  for (const MalformedCase& c : cases) {
    const TokenStream input = input_tokens(c.input);
    for (std::uint32_t derive = 0; derive < 10; ++derive) {
      const std::string name = std::string(c.what) + " (" + testing::str(derive_name(Derive(derive))) + ")";
      const Result result = expand_records(Derive(derive), records_of(input));
      // Malformed input still counts as a successful expansion, with tokens as its output; on any
      // other status the text of the result goes into the failure report.
      ASSERT_EQ(result->status, ZORV_TOKENS) << name << ": " << text_of(*result);
      // The count must hold before the fixed record indices below are used, so a mismatch ends the
      // test.
      ASSERT_EQ(result->token_count, kRecords) << name;
      EXPECT_EQ(record_text(*result, 5), "compile_error") << name;
      const std::string_view literal = record_text(*result, kPath + 1);
      TextBuilder message(testing::test_arena());
      // The record holds the literal as source text, with quotes and escapes, so it is decoded
      // before it is compared with the plain message.
      EXPECT_TRUE(decode_string_literal(Text(literal.data(), literal.size()), message)) << name;
      EXPECT_EQ(message.text(), testing::text_of(c.message)) << name;
      for (std::size_t i = 0; i < kRecords; ++i) {
        // Records 0 to 6 carry the start and 7 to 9 the end, so together they mark the whole
        // offending range. For `#(a) struct S;` that is 1 and 3, the two parentheses.
        EXPECT_EQ(result->tokens[i].span, i < kPath ? c.start : c.end) << name << ": record " << i;
      }
    }
  }
}

}  // namespace
}  // namespace zorv
