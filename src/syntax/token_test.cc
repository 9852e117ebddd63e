#include "syntax/token.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    const testing::Lexed lexed = testing::lex_in(testing::test_arena(), testing::text_of(spelled));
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

struct OperatorCase {
  std::string_view text;
  std::size_t length;
};

// Every operator of Rust text, and what only starts like one.
TEST(TokenTest, AnOperatorIsTheLongestThatTheTextStartsWith) {
  const OperatorCase cases[] = {
      {"<<=", 3}, {">>=", 3}, {"...", 3}, {"..=", 3}, {"::", 2}, {"->", 2}, {"=>", 2}, {"==", 2},
      {"!=", 2},  {"<=", 2},  {">=", 2},  {"&&", 2},  {"||", 2}, {"+=", 2}, {"-=", 2}, {"*=", 2},
      {"/=", 2},  {"%=", 2},  {"^=", 2},  {"&=", 2},  {"|=", 2}, {"<<", 2}, {">>", 2}, {"..", 2},
      {"<<<", 2}, {">>>=", 2}, {"....", 3}, {":::", 2}, {"->>", 2}, {"=>=", 2}, {"<-", 1}, {">:", 1},
      {"&|", 1},  {"|&", 1},  {"=<", 1},  {"=!", 1},  {"!!", 1}, {"-", 1},  {"<", 1},  {".", 1},
      {"#=", 1},  {"@=", 1},  {"~=", 1},  {",,", 1},  {";;", 1}, {"?=", 1}, {"$=", 1}, {"''", 1},
  };
  for (const OperatorCase& row : cases) {
    EXPECT_EQ(operator_length(Text(row.text.data(), row.text.size())), row.length) << row.text;
  }
}

// The partner of every delimiter, as a walk of the stream pairs them: -1
// for one that is not closed.
std::vector<std::int64_t> partners(const TokenStream& tokens) {
  std::vector<std::int64_t> out(tokens.size(), 0);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    out[i] = tokens[i].partner;
    if (tokens[i].kind == TokenKind::Open) open.push_back(i);
    if (tokens[i].kind == TokenKind::Close && !open.empty()) open.pop_back();
  }
  for (const std::size_t i : open) out[i] = tokens[i].partner == i ? -1 : -2;
  return out;
}

// `before` pushed token by token: an identifier for each `x`, a group
// opened for each opening delimiter.
TokenStream stream_before(std::string_view before) {
  TokenStream out(testing::test_arena());
  for (const char c : before) {
    if (delimiter_opened_by(c) != Delimiter::None) out.open(delimiter_opened_by(c));
    if (c == 'x') out.push_ident("x");
  }
  return out;
}

struct AppendCase {
  const char* before;  // what the stream holds before: `x`s and groups left open
  std::size_t first;   // the appended tokens: `count` of the source's from `first` on
  std::size_t count;
};

// Appending pairs the delimiters as pushing the tokens one by one does,
// whether the tokens are a whole stream, a group from inside one, or tokens
// whose groups open or close outside them; appending none succeeds, also on
// an empty stream.
TEST(TokenTest, AppendingPairsDelimitersAsPushingOneByOne) {
  // a0 (1 b2 [3 c4 ]5 )6 {7 }8
  const TokenStream source = testing::input_tokens("a ( b [ c ] ) { }");
  const AppendCase cases[] = {
      {"", 0, 9}, {"x(", 0, 9}, {"x([", 1, 7}, {"([", 4, 5}, {"{", 0, 5}, {"", 3, 3}, {"(", 6, 3},
      {"", 0, 0}, {"x(", 4, 0},
  };
  for (const AppendCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.before << " | " << row.first << ", " << row.count);
    TokenStream appended = stream_before(row.before);
    TokenStream one_by_one = stream_before(row.before);
    ASSERT_TRUE(appended.append(source.slice(row.first, row.count)));
    for (const Token& token : source.slice(row.first, row.count)) one_by_one.push(token);
    EXPECT_EQ(partners(appended), partners(one_by_one));
    EXPECT_EQ(appended.balanced(), one_by_one.balanced());
    EXPECT_EQ(testing::dump(appended), testing::dump(one_by_one));
  }
}

// When memory runs out, a stream keeps what it could append, with every
// group paired or still open, and appends no delimiter after that: not
// even when its tokens have room left and only its open groups ran out.
TEST(TokenTest, AStreamThatMemoryStopsStaysWellFormed) {
  const std::string deep = std::string(40, '(') + " a " + std::string(40, ')');
  const TokenStream shallow = testing::input_tokens("( a [ b ] { c } ) ( d ( e ) f )");
  const TokenStream nested = testing::input_tokens(deep);
  struct Budget {
    std::size_t blocks;
    bool room;  // the tokens reserved a block of their own, so that the open groups run out first
  };
  const Budget budgets[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {1, true}};
  for (const Budget& budget : budgets) {
    SCOPED_TRACE(::testing::Message() << budget.blocks << " blocks" << (budget.room ? ", room for the tokens" : ""));
    testing::RationedAllocator rationed{budget.blocks};
    Arena arena(rationed.allocator());
    TokenStream out(arena);
    if (budget.room) out.reserve(20000);
    for (int i = 0; i < 200; ++i) {
      const TokenSlice source = i % 4 < 2 ? shallow.slice() : nested.slice();
      if (i % 2 == 0) {
        out.append(source);
      } else {
        for (const Token& token : source) out.push(token);
      }
    }
    EXPECT_TRUE(arena.out_of_memory());
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i].kind == TokenKind::Open) open.push_back(i);
      if (out[i].kind != TokenKind::Close) continue;
      ASSERT_FALSE(open.empty()) << "token " << i << " closes nothing";
      EXPECT_EQ(out[i].partner, open.back()) << "token " << i;
      EXPECT_EQ(out[open.back()].partner, i) << "token " << i;
      open.pop_back();
    }
    for (const std::size_t i : open) EXPECT_EQ(out[i].partner, i) << "token " << i;
  }
}

}  // namespace
}  // namespace zorv
