#include "syntax/template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expected_tokens;
using testing::input_tokens;
using testing::same_tokens;

struct InstantiationCase {
  const char* text;      // the template
  const char* expected;  // `«...»` marks the bound input tokens
};

// Every delimiter's partner is the one a walk of the stream pairs it with.
::testing::AssertionResult partners_pair_up(const TokenStream& tokens) {
  std::vector<std::uint32_t> open;
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Open) open.push_back(i);
    if (tokens[i].kind != TokenKind::Close) continue;
    if (open.empty()) return ::testing::AssertionFailure() << "token " << i << " closes nothing";
    if (tokens[i].partner != open.back() || tokens[open.back()].partner != i) {
      return ::testing::AssertionFailure() << "tokens " << open.back() << " and " << i << " are not partners";
    }
    open.pop_back();
  }
  if (!open.empty()) return ::testing::AssertionFailure() << "token " << open.back() << " is not closed";
  return ::testing::AssertionSuccess();
}

// The spelled runs between placeholders are copied whole, so these cases
// put placeholders at the ends, side by side, between joint punctuation and
// inside groups that open in one run and close in another.
TEST(TemplateTest, InstantiationKeepsEveryTokenSpacingSpanAndGroup) {
  const TokenStream input = input_tokens("Meters ( z , w ) +=");
  const TokenSlice name = input.slice(0, 1);
  const TokenSlice group = input.slice(1, 5);
  const TokenSlice joint_operator = input.slice(6, 2);
  const InstantiationCase cases[] = {
      {"$Name", "«Meters»"},
      {"fn $Name() -> Self { $Name }", "fn «Meters»() -> Self { «Meters» }"},
      {"{ $Group }", "{ «( z , w )» }"},
      {"a::$Name::b", "a::«Meters»::b"},
      {"$Name$Group$Op", "«Meters» «( z , w )» «+=»"},
      {"x $Op y", "x «+=» y"},
      {"[$Missing] ::", "[] ::"},
      {"( $Name ( $Group [ $Op ] ) ) 'a", "( «Meters» ( «( z , w )» [ «+=» ] ) ) 'a"},
  };
  for (const InstantiationCase& row : cases) {
    const Template tmpl(row.text);
    const TokenStream out = tmpl.instantiate({{"Name", name}, {"Group", group}, {"Op", joint_operator}});
    EXPECT_TRUE(same_tokens(out, expected_tokens(row.expected, input))) << row.text;
    EXPECT_TRUE(partners_pair_up(out)) << row.text;
    EXPECT_EQ(tmpl.size({{"Name", name}, {"Group", group}, {"Op", joint_operator}}), out.size()) << row.text;
  }
}

TEST(TemplateTest, ASpliceWritesItsTokensWhereverItsPlaceholderStands) {
  const TokenStream input = input_tokens("Meters");
  const Template inner("( $Name )");
  const auto write_inner = [&](TokenStream& out) { inner.instantiate_into(out, {{"Name", input}}); };
  const Splice splice(write_inner, inner.size({{"Name", input}}));
  const Template outer("{ $Body , $Body }");
  const TokenStream out = outer.instantiate({{"Body", splice}});
  EXPECT_TRUE(same_tokens(out, expected_tokens("{ ( «Meters» ) , ( «Meters» ) }", input)));
  EXPECT_TRUE(partners_pair_up(out));
  EXPECT_EQ(outer.size({{"Body", splice}}), out.size());
}

}  // namespace
}  // namespace zorv
