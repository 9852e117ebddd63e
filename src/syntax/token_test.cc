#include "syntax/token.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/lexer.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

struct DelimiterCase {
  Delimiter delimiter;
  std::string_view opening;
  std::string_view closing;
  std::string_view name;  // in token dumps
};

// Every reader and writer of Rust text takes its delimiters from the token
// model: the lexer, the text of tokens and the dumps must all agree with it.
TEST(TokenTest, EveryDelimiterIsSpelledAsRustWritesIt) {
  const DelimiterCase cases[] = {
      {Delimiter::Parenthesis, "(", ")", "()"},
      {Delimiter::Brace, "{", "}", "{}"},
      {Delimiter::Bracket, "[", "]", "[]"},
      {Delimiter::None, "", "", "none"},
  };
  for (const DelimiterCase& row : cases) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(opening_text(row.delimiter), row.opening);
    EXPECT_EQ(closing_text(row.delimiter), row.closing);
    EXPECT_EQ(pair_text(row.delimiter), std::string(row.opening) + std::string(row.closing));
    EXPECT_EQ(delimiter_name(row.delimiter), row.name);

    TokenStream group(testing::test_arena());
    group.open(row.delimiter);
    group.close();
    EXPECT_EQ(delimiter_text(group[0]), row.opening);
    EXPECT_EQ(delimiter_text(group[1]), row.closing);
    const std::string spelled = row.opening.empty() ? "" : std::string(row.opening) + " " + std::string(row.closing);
    EXPECT_EQ(testing::rust_text(group), spelled);
    if (row.opening.empty()) continue;

    EXPECT_EQ(delimiter_opened_by(row.opening[0]), row.delimiter);
    EXPECT_EQ(delimiter_closed_by(row.closing[0]), row.delimiter);
    EXPECT_EQ(delimiter_opened_by(row.closing[0]), Delimiter::None);
    EXPECT_EQ(delimiter_closed_by(row.opening[0]), Delimiter::None);
    const LexedSource lexed = lex(testing::test_arena(), testing::text_of(spelled));
    ASSERT_FALSE(lexed.failed());
    const TokenStream& tokens = lexed.tokens;
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_TRUE(tokens[0].is_open(row.delimiter));
    EXPECT_TRUE(tokens[1].is_close(row.delimiter));
  }
}

TEST(TokenTest, OtherCharactersDelimitNothing) {
  for (const char c : std::string_view("<>|\"'a\0", 7)) {
    EXPECT_EQ(delimiter_opened_by(c), Delimiter::None) << int{c};
    EXPECT_EQ(delimiter_closed_by(c), Delimiter::None) << int{c};
  }
}

}  // namespace
}  // namespace zorv
