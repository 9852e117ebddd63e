#include "syntax/identifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "testing/token_dump.h"

namespace zorv {
namespace {

using namespace std::string_literals;

// The host's verdicts on these texts are in tests/host_identifiers.rs,
// which asks the host itself.
struct Row {
  std::string text;
  std::optional<std::string> quoted;  // as the refusal quotes it; nothing: accepted
};

TEST(IdentifierRefusal, RefusesWhatTheHostSurelyRefusesInItsWords) {
  const Row rows[] = {
      // ASCII identifiers and keywords, `_` and the crate of a macro.
      {"zorv_traits", std::nullopt},
      {"_", std::nullopt},
      {"self", std::nullopt},
      {"crate", std::nullopt},
      {"$crate", std::nullopt},
      {"a1", std::nullopt},
      {"", R"("")"},
      {"a::b", R"("a::b")"},
      {"a b", R"("a b")"},
      {"1a", R"("1a")"},
      {"r#x", R"("r#x")"},
      {"$x", R"("$x")"},
      {"zorv-traits", R"("zorv-traits")"},
      // Non-ASCII identifiers, a normalised one and one that is not.
      {"Δx", std::nullopt},
      {"日本", std::nullopt},
      {"e\u0301", std::nullopt},
      {"a\u200Cb", std::nullopt},
      {"\u0661", R"("١")"},
      {"\U0001F980", R"("🦀")"},
      // Normalisation may make an identifier of this one, so the host judges;
      // it cannot give a combining mark a letter to combine with.
      {"\u0340", std::nullopt},
      {"\u0301a", R"("\u{301}a")"},
      // Code points this Unicode data does not know are the host's to judge,
      // unless another code point decides.
      {"a\u0378", std::nullopt},
      {"a b\u0378", R"("a b\u{378}")"},
      // The quoting of `{:?}`.
      {"a\"'\\\n\r\t"s + '\0', R"("a\"'\\\n\r\t\0")"},
      {"a\x01\x7F\u00A0\u00AD\u0301 b", R"("a\u{1}\u{7f}\u{a0}\u{ad}\u{301} b")"},
      {"a\U0010FFFF b", R"("a\u{10ffff} b")"},
      {"a\uE000 b", R"("a\u{e000} b")"},
      {"a\u00E9\u20AC b", R"("aé€ b")"},
      // Not UTF-8, which no host string is.
      {"a\xFF", "\"a\xEF\xBF\xBD\""},
      {"a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Row& row : rows) {
    const std::string expected = row.quoted ? "`" + *row.quoted + "` is not a valid identifier" : "";
    EXPECT_EQ(testing::str(identifier_refusal(testing::test_arena(), testing::text_of(row.text))), expected)
        << "text: " << row.text;
  }
}

}  // namespace
}  // namespace zorv
