#include "syntax/template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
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

struct PairingCase {
  const char* before;  // what the stream holds before the template: `x`s and groups left open
  const char* text;    // the template
};

// `before` pushed token by token: an identifier for each `x`, a group opened for each opening delimiter.
TokenStream stream_before(std::string_view before) {
  TokenStream out;
  for (const char c : before) {
    if (c == '(') out.open(Delimiter::Parenthesis);
    if (c == '[') out.open(Delimiter::Bracket);
    if (c == '{') out.open(Delimiter::Brace);
    if (c == 'x') out.push_ident("x");
  }
  return out;
}

// A template's runs carry their delimiters' partners from when it was lexed.
// These cases append them where the stream already holds tokens and open
// groups, with groups that open and close in one run next to groups that
// a placeholder splits, and several delimiters of a run paired outside it,
// and compare every partner with the tokens pushed one by one.
TEST(TemplateTest, InstantiationPairsDelimitersAsPushingTheTokensOneByOne) {
  const TokenStream input = input_tokens("Meters [ z ]");
  const TokenSlice name = input.slice(0, 1);
  const TokenSlice group = input.slice(1, 3);
  const PairingCase cases[] = {
      {"", "( a ) { b } [ $Name ]"},
      {"xx", "( a ) { b } [ $Name ]"},
      {"x(", "( a ( $Name ) { b } )"},
      {"{[", "[ ( ) $Group ] ( ) { }"},
      {"{(x", "( ( a ) $Name ) { ( ) $Group }"},
      {"x", "( ( a ) b ( $Group ) ( c ) ) ( d )"},
      {"(x", "$Name ( ) $Group ( a ( b ) )"},
      {"(x", "( a ( b ) [ $Name ] ( c ) { } d )"},
      {"x", "{ ( [ $Name ] ) ( $Group ) } ( )"},
      {"[", "( ( $Name ) ) { }"},
  };
  for (const PairingCase& row : cases) {
    const Template tmpl(row.text);
    TokenStream out = stream_before(row.before);
    TokenStream one_by_one = stream_before(row.before);
    tmpl.instantiate_into(out, {{"Name", name}, {"Group", group}});
    const TokenStream instantiated = tmpl.instantiate({{"Name", name}, {"Group", group}});
    for (const Token& token : instantiated.tokens()) one_by_one.push(token);
    ASSERT_EQ(out.size(), one_by_one.size()) << row.text;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].partner, one_by_one[i].partner) << row.before << " | " << row.text << " at token " << i;
    }
    while (!out.balanced()) out.close();
    EXPECT_TRUE(partners_pair_up(out)) << row.before << " | " << row.text;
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
