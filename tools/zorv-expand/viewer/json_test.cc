/*
 * Checks `parse_json` on one document that holds every kind of value and every escape, then on a
 * table of malformed texts, each with its exact error and byte.
 */
#include "json.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zorv::viewer {
namespace {

TEST(Json, ReadsValuesAndSaysWhatIsWrong) {
  const JsonResult read = parse_json(
      " {\"a\": [1, -2.5e3, true, false, null], \"b\": {\"c\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"},"
      " \"d\": []} ");
  ASSERT_EQ(read.error, "");
  const JsonValue& value = read.value;
  ASSERT_EQ(value.kind, JsonValue::Kind::Object);
  ASSERT_NE(value.member("a"), nullptr);
  const std::vector<JsonValue>& a = value.member("a")->elements;
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[1].text, "-2.5e3");
  EXPECT_TRUE(a[2].boolean);
  EXPECT_EQ(a[4].kind, JsonValue::Kind::Null);
  EXPECT_EQ(value.member("b")->string_member("c"), "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
  // The member exists but is an array, which `string_member` treats like a missing one.
  EXPECT_EQ(value.string_member("a"), std::nullopt);
  EXPECT_EQ(value.member("z"), nullptr);

  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // The byte is where reading stopped, which may lie past the fault: `\x` is reported at 3, after
  // the escape was taken. In the last row each bracket is one level, so the value at depth 65
  // starts at byte 65.
  const Case cases[] = {
      {"", "unexpected end at byte 0"},
      {"{\"a\" 1}", "expected `:` at byte 5"},
      {"[1 2]", "expected `,` or `]` at byte 3"},
      {"{\"a\": 1,}", "expected a member's name at byte 8"},
      {"\"open", "an unterminated string at byte 5"},
      {"\"\\ud800\"", "a lone surrogate at byte 7"},
      {"\"\\x\"", "an unknown escape at byte 3"},
      {"nul", "expected a value at byte 0"},
      {"1 2", "text after the value at byte 2"},
      {std::string_view("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["),
       "values nested too deep at byte 65"},
  };
  for (const Case& row : cases) EXPECT_EQ(parse_json(row.text).error, row.error) << row.text;
}

}  // namespace
}  // namespace zorv::viewer
