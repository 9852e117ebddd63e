/*
 * Checks string literal decoding and encoding against tables of source text and value. Decode rows
 * pair a token with its value, or with nothing where decoding must fail; encode rows pair a value
 * with its exact text, which is then decoded to get the value back. Both tests decode through one
 * helper that folds the decoder's result and output into an optional.
 */
#include "syntax/literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "testing/token_dump.h"

namespace zorv {
namespace {

using namespace std::string_literals;
using testing::str;
using testing::test_arena;
using testing::text_of;

// The value of the string literal `text`, or nothing when it is none.
std::optional<std::string> decoded(std::string_view text) {
  TextBuilder value(test_arena());
  // The decoder leaves its output unspecified on failure, so any partial text is dropped here.
  if (!decode_string_literal(text_of(text), value)) return std::nullopt;
  return str(value.text());
}

struct DecodeCase {
  std::string_view text;
  std::optional<std::string> value;
};

TEST(DecodeStringLiteral, ResolvesStringLiterals) {
  const DecodeCase cases[] = {
      {R"("")", ""},
      {R"("abc")", "abc"},
      {R"("\n\r\t\\\0\'\"")", "\n\r\t\\\0'\""s},
      {R"("\01")", "\0"s "1"},
      {R"("\x41\x7F\x00")", "A\x7F\0"s},
      {R"("\u{41}\u{e9}\u{20AC}\u{1F600}")", "Aé€😀"},
      {R"("\u{1_F6_00}\u{000041}\u{10FFFF}")", "😀A\xF4\x8F\xBF\xBF"},
      {"\"a\\\n   \t\n b\"", "ab"},
      {"\"a\\\r\n  b\"", "ab"},
      {"\"a\nb\"", "a\nb"},
      {R"("é😀")", "é😀"},
      {R"("abc"suffix)", "abc"},
      {R"("a"_x1)", "a"},
      // Raw strings are verbatim and end at the first quote with enough `#`.
      {R"(r"a\nb")", R"(a\nb)"},
      {R"(r#"a"b"#)", R"(a"b)"},
      {R"(r##"a"#b"##)", R"(a"#b)"},
      {R"(r#"x"#suffix)", "x"},
      {R"(r"")", ""},
      // Malformed strings.
      {R"("\q")", std::nullopt},
      {R"("\x80")", std::nullopt},
      {R"("\x4")", std::nullopt},
      {R"("\xG1")", std::nullopt},
      {R"("\u41")", std::nullopt},
      {R"("\u{}")", std::nullopt},
      {R"("\u{_41}")", std::nullopt},
      {R"("\u{41")", std::nullopt},
      {R"("\u{1234567}")", std::nullopt},
      {R"("\u{110000}")", std::nullopt},
      {R"("\u{D800}")", std::nullopt},
      {R"("\u{DFFF}")", std::nullopt},
      {"\"a\\\rb\"", std::nullopt},
      {R"("abc)", std::nullopt},
      {R"("abc\")", std::nullopt},
      {R"("a"1)", std::nullopt},
      {R"("a" b)", std::nullopt},
      {R"(r#"abc")", std::nullopt},
      {R"(r#"abc"#")", std::nullopt},
      {R"(r")", std::nullopt},
      // Other tokens.
      {R"(b"x")", std::nullopt},
      {R"(br"x")", std::nullopt},
      {R"(br#"x"#)", std::nullopt},
      {R"(c"x")", std::nullopt},
      {R"(cr"x")", std::nullopt},
      {"'a'", std::nullopt},
      {"b'a'", std::nullopt},
      {"1", std::nullopt},
      {"1.5", std::nullopt},
      {"foo", std::nullopt},
      {"r", std::nullopt},
      {"r#foo", std::nullopt},
      {"", std::nullopt},
  };
  for (const DecodeCase& row : cases) {
    EXPECT_EQ(decoded(row.text), row.value) << "text: " << row.text;
  }
}

struct EncodeCase {
  std::string value;
  std::string_view text;
};

TEST(EncodeStringLiteral, EncodesSoThatDecodingRestoresTheValue) {
  const EncodeCase cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b\\", R"("a\\b\\")"},
      {"line\nnext\r\ttab", R"("line\nnext\r\ttab")"},
      {"\0"s "1", R"("\01")"},
      {"\x01\x1f\x7f", R"("\u{01}\u{1f}\u{7f}")"},
      {"'single' {braces}", R"("'single' {braces}")"},
      {"é 😀", R"("é 😀")"},
      {"\\\n", R"("\\\n")"},
      {"\xff\xfe", "\"\xff\xfe\""},
  };
  for (const EncodeCase& row : cases) {
    const std::string text = str(encode_string_literal(test_arena(), text_of(row.value)));
    // The round trip alone would also accept other spellings of the value, such as a raw newline
    // for `\n`.
    EXPECT_EQ(text, row.text) << "value: " << row.value;
    EXPECT_EQ(decoded(text), row.value) << "value: " << row.value;
  }
}

}  // namespace
}  // namespace zorv
