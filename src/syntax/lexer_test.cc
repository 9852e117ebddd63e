/*
 * Runs Rust snippets through the lexer and checks the tokens, the byte offsets, the errors and the
 * behaviour when memory runs out. Most tests walk a table of rows: each row's source is lexed, and
 * the result is compared with the tokens, offsets or error written beside it. Tokens are compared
 * as text, through the dump from the testing helpers with its span markers removed. Lexing uses a
 * shared test arena, except in the last test, which makes its own arenas to limit their memory.
 * The remaining tests cover truncated input and very deep nesting.
 */
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::str;
using testing::test_arena;

// Lexes on the shared test arena, so callers have no arena to keep alive. A test that needs
// control over memory calls `lex_in` with its own arena instead.
testing::Lexed lexed_source(std::string_view source) { return testing::lex_in(test_arena(), testing::text_of(source)); }

// One row of the token table. The views refer to string literals, so a row owns no text; an empty
// token list means the source must lex to nothing.
struct LexCase {
  std::string_view source;
  std::vector<std::string_view> tokens;  // dump lines, without spans
};

// Lexed tokens all carry the call-site span; the table leaves the span
// markers out and the loop checks them separately.
std::string dump_without_spans(TokenSlice tokens) {
  // The leading space belongs to the marker, so erasing it turns `Ident a @call` into `Ident a`
  // with no trailing blank.
  static constexpr std::string_view kCallSite = " @call";
  std::string out = zorv::testing::dump(tokens);
  // The search resumes at `at` itself because the erase moves the following text down to that
  // position. Every round shortens the string, so the loop ends. The marker is removed wherever it
  // occurs, so a row's own source should not contain it.
  for (std::size_t at = out.find(kCallSite); at != std::string::npos; at = out.find(kCallSite, at)) {
    out.erase(at, kCallSite.size());
  }
  return out;
}

// Joins the expected lines in the layout of the dump, where the last line ends with a newline too.
// An empty list gives an empty string, which is what the row with the empty source is compared
// with.
std::string lines(const std::vector<std::string_view>& tokens) {
  std::string out;
  for (const std::string_view line : tokens) {
    out += line;
    out += '\n';
  }
  return out;
}

// Compares whole dumps, then checks what the dump lines do not show: spans and the links between
// delimiters. As an example of the notation, `a>>=b` holds one three-character operator, so its
// `>`, `>` and `=` are joint, joint and alone, while `<-` is no single operator and gives two
// alone tokens.
TEST(Lexer, TokenisesRustSource) {
  // Operators are taken longest first: `&&&x` is `&&` then `&`, and `===` is `==` then `=`. A dot
  // after a number depends on what follows: `2. + x` keeps it in the literal, but `1.foo` and
  // `1..2` end the literal before it. The byte order mark row is written as two adjacent literals
  // because the `f` of `fn` is a hex digit and would otherwise be read as part of the `\xBF`
  // escape.
  const LexCase cases[] = {
      // Operators: joint within one operator, alone at its end.
      {"Float>::nan", {"Ident Float", "Punct > alone", "Punct : joint", "Punct : alone", "Ident nan"}},
      {"a>>=b", {"Ident a", "Punct > joint", "Punct > joint", "Punct = alone", "Ident b"}},
      {"x=>y", {"Ident x", "Punct = joint", "Punct > alone", "Ident y"}},
      {"&&&x", {"Punct & joint", "Punct & alone", "Punct & alone", "Ident x"}},
      {"===", {"Punct = joint", "Punct = alone", "Punct = alone"}},
      {"$Name", {"Punct $ alone", "Ident Name"}},
      {"a..b", {"Ident a", "Punct . joint", "Punct . alone", "Ident b"}},
      {"..=...", {"Punct . joint", "Punct . joint", "Punct = alone", "Punct . joint", "Punct . joint",
                  "Punct . alone"}},
      {"->", {"Punct - joint", "Punct > alone"}},
      {"<-", {"Punct < alone", "Punct - alone"}},
      {"a<<=b<<c", {"Ident a", "Punct < joint", "Punct < joint", "Punct = alone", "Ident b", "Punct < joint",
                    "Punct < alone", "Ident c"}},
      {"!=<=>=||", {"Punct ! joint", "Punct = alone", "Punct < joint", "Punct = alone", "Punct > joint",
                    "Punct = alone", "Punct | joint", "Punct | alone"}},
      {"+=-=*=/=", {"Punct + joint", "Punct = alone", "Punct - joint", "Punct = alone", "Punct * joint",
                    "Punct = alone", "Punct / joint", "Punct = alone"}},
      {"%=^=&=|=", {"Punct % joint", "Punct = alone", "Punct ^ joint", "Punct = alone", "Punct & joint",
                    "Punct = alone", "Punct | joint", "Punct = alone"}},
      {"#?@~,;", {"Punct # alone", "Punct ? alone", "Punct @ alone", "Punct ~ alone", "Punct , alone",
                  "Punct ; alone"}},
      {"Vec::<T>", {"Ident Vec", "Punct : joint", "Punct : alone", "Punct < alone", "Ident T",
                    "Punct > alone"}},
      // Delimiters.
      {"(a[b]{c})", {"Open ()", "Ident a", "Open []", "Ident b", "Close []", "Open {}", "Ident c",
                     "Close {}", "Close ()"}},
      {"#[x]", {"Punct # alone", "Open []", "Ident x", "Close []"}},
      // Identifiers.
      {"_ _x x1 été", {"Ident _", "Ident _x", "Ident x1", "Ident été"}},
      {"r#fn r#type", {"Ident r#fn", "Ident r#type"}},
      {"r b c br cr", {"Ident r", "Ident b", "Ident c", "Ident br", "Ident cr"}},
      // Lifetimes and labels.
      {"&'a T", {"Punct & alone", "Punct ' joint", "Ident a", "Ident T"}},
      {"'static '_", {"Punct ' joint", "Ident static", "Punct ' joint", "Ident _"}},
      {"'outer: loop", {"Punct ' joint", "Ident outer", "Punct : alone", "Ident loop"}},
      {"<'a,'b>", {"Punct < alone", "Punct ' joint", "Ident a", "Punct , alone", "Punct ' joint", "Ident b",
                   "Punct > alone"}},
      // Character and byte literals.
      {"'a' 'a", {"Literal 'a'", "Punct ' joint", "Ident a"}},
      {R"('\n' '\'' '\\' '"')", {R"(Literal '\n')", R"(Literal '\'')", R"(Literal '\\')", R"(Literal '"')"}},
      {R"('\u{1F600}' '\x41' '/')", {R"(Literal '\u{1F600}')", R"(Literal '\x41')", "Literal '/'"}},
      {"'é' '😀'", {"Literal 'é'", "Literal '😀'"}},
      {R"(b'a' b'\'' 'a'suffix)", {"Literal b'a'", R"(Literal b'\'')", "Literal 'a'suffix"}},
      // String literals.
      {R"("abc" "" "\"")", {R"(Literal "abc")", R"(Literal "")", R"(Literal "\"")"}},
      {R"("a\\" b)", {R"(Literal "a\\")", "Ident b"}},
      {"\"two\nlines\"", {"Literal \"two\nlines\""}},
      {R"("x"suffix)", {R"(Literal "x"suffix)"}},
      {R"(r"a\" r#"a"b"# r##"a"#b"##)", {R"(Literal r"a\")", R"(Literal r#"a"b"#)", R"(Literal r##"a"#b"##)"}},
      {R"(r#"x"#suffix)", {R"(Literal r#"x"#suffix)"}},
      {R"(b"x" br"x" br#"x"#)", {R"(Literal b"x")", R"(Literal br"x")", R"(Literal br#"x"#)"}},
      {R"(c"x" cr"x" cr#"x"#)", {R"(Literal c"x")", R"(Literal cr"x")", R"(Literal cr#"x"#)"}},
      // Numbers.
      {"1 1u8 1_000 1_i64", {"Literal 1", "Literal 1u8", "Literal 1_000", "Literal 1_i64"}},
      {"0x1F 0xffu8 0o17 0b1010_1010", {"Literal 0x1F", "Literal 0xffu8", "Literal 0o17", "Literal 0b1010_1010"}},
      {"1.5 1.5f32 1e10 1E+10 1.5e-3 1e3f64 1e_3",
       {"Literal 1.5", "Literal 1.5f32", "Literal 1e10", "Literal 1E+10", "Literal 1.5e-3", "Literal 1e3f64",
        "Literal 1e_3"}},
      {"2. + x", {"Literal 2.", "Punct + alone", "Ident x"}},
      {"2.", {"Literal 2."}},
      {"1..2", {"Literal 1", "Punct . joint", "Punct . alone", "Literal 2"}},
      {"1..=2", {"Literal 1", "Punct . joint", "Punct . joint", "Punct = alone", "Literal 2"}},
      {"1.foo", {"Literal 1", "Punct . alone", "Ident foo"}},
      {"1.e3", {"Literal 1", "Punct . alone", "Ident e3"}},
      {"1.5.max", {"Literal 1.5", "Punct . alone", "Ident max"}},
      {"x.0.1", {"Ident x", "Punct . alone", "Literal 0.1"}},
      {"0x1.max", {"Literal 0x1", "Punct . alone", "Ident max"}},
      // Comments and whitespace.
      {"a // b\nc", {"Ident a", "Ident c"}},
      {"a /* x /* y */ z */ b", {"Ident a", "Ident b"}},
      {"a/**/b/***/c //// d", {"Ident a", "Ident b", "Ident c"}},
      {"a/ /b", {"Ident a", "Punct / alone", "Punct / alone", "Ident b"}},
      {"a\t\r\n\v\fb", {"Ident a", "Ident b"}},
      {"a\u2028b\u0085c", {"Ident a", "Ident b", "Ident c"}},
      // Doc comments.
      {"/// hello\nstruct",
       {"Punct # alone", "Open []", "Ident doc", "Punct = alone", R"(Literal " hello")", "Close []",
        "Ident struct"}},
      {"//! inner", {"Punct # alone", "Punct ! alone", "Open []", "Ident doc", "Punct = alone",
                     R"(Literal " inner")", "Close []"}},
      {"///", {"Punct # alone", "Open []", "Ident doc", "Punct = alone", R"(Literal "")", "Close []"}},
      {"/// a\r\n", {"Punct # alone", "Open []", "Ident doc", "Punct = alone", R"(Literal " a")", "Close []"}},
      {R"(/// say "hi" \)",
       {"Punct # alone", "Open []", "Ident doc", "Punct = alone", R"(Literal " say \"hi\" \\")", "Close []"}},
      {"/** block\n*/", {"Punct # alone", "Open []", "Ident doc", "Punct = alone",
                         R"(Literal " block\n")", "Close []"}},
      {"/** a /* b */ c */", {"Punct # alone", "Open []", "Ident doc", "Punct = alone",
                              R"(Literal " a /* b */ c ")", "Close []"}},
      {"/*! inner */", {"Punct # alone", "Punct ! alone", "Open []", "Ident doc", "Punct = alone",
                        R"(Literal " inner ")", "Close []"}},
      {"/*!*/", {"Punct # alone", "Punct ! alone", "Open []", "Ident doc", "Punct = alone", R"(Literal "")",
                 "Close []"}},
      // A byte order mark and a shebang line are skipped; `#![` is an attribute.
      {"\xEF\xBB\xBF" "fn", {"Ident fn"}},
      {"#!/usr/bin/env run\nfn", {"Ident fn"}},
      {"#! // c\n[x]", {"Punct # alone", "Punct ! alone", "Open []", "Ident x", "Close []"}},
      {"", {}},
  };
  for (const LexCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    const testing::Lexed lexed = lexed_source(row.source);
    // A failed lex has no tokens to compare, so the row reports the message and the loop moves on;
    // the other rows still run.
    if (lexed.failed()) {
      ADD_FAILURE() << "lex error: " << lexed.message;
      continue;
    }
    const TokenStream* tokens = &lexed.tokens;
    EXPECT_EQ(dump_without_spans(*tokens), lines(row.tokens));
    for (std::size_t i = 0; i < tokens->size(); ++i) {
      const Token& token = (*tokens)[i];
      EXPECT_TRUE(token.span.is_call_site()) << "token " << i;
      if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
        // Partners are token indices and must point at each other. In `(a[b]{c})` the pairs are 0
        // and 8, 2 and 4, 5 and 7.
        EXPECT_EQ((*tokens)[token.partner].partner, i) << "token " << i;
        // A token that named itself as partner would pass the round trip above, so that case is
        // excluded separately.
        EXPECT_NE(token.partner, i) << "token " << i;
      }
    }
  }
}

// One row of the error table. The offset counts bytes from the start of the source, and which byte
// is blamed depends on the kind of error.
struct ErrorCase {
  std::string_view source;
  std::string_view message;  // a substring of the error message
  std::size_t offset;
};

// An unterminated literal, comment or group is blamed on its start, so `f(x` gives 1, the
// parenthesis. Other errors point at the character that broke the rule: `0b102` gives 4, the digit
// 2, and `{ [ ] ( }` gives 8, the closing brace, while the message names the `)` that the
// innermost open group needs. A missing exponent digit is reported at the `e`, so `1.5e+` gives 3.
TEST(Lexer, ReportsMalformedSource) {
  // Both sides have 256 `#` symbols, so the literal is properly closed and only the count can make
  // it fail. The string is declared before the table because its row holds a view of it.
  const std::string too_many_hashes = "r" + std::string(256, '#') + "\"x\"" + std::string(256, '#');
  const ErrorCase cases[] = {
      {"a ` b", "unexpected character `\\``", 2},
      {"a \\ b", "unexpected character `\\`", 2},
      {std::string_view("a \0", 3), "unexpected character U+0000", 2},
      {"x \x01", "unexpected character U+0001", 2},
      {"x \"abc", "unterminated string literal", 2},
      {"\"abc\\\"", "unterminated string literal", 0},
      {"b\"abc", "unterminated string literal", 0},
      {"c\"abc", "unterminated string literal", 0},
      {"r#\"abc\"", "unterminated raw string literal", 0},
      {"br##\"abc\"#", "unterminated raw string literal", 0},
      {"r# x", "expected `\"` after the `#` symbols", 2},
      {"cr#x", "expected `\"` after the `#` symbols", 3},
      {too_many_hashes, "too many `#` symbols", 0},
      {"'", "unterminated character literal", 0},
      {"'\\'", "unterminated character literal", 0},
      {"'\\n x", "unterminated character literal", 0},
      {"b'", "unterminated character literal", 0},
      {"'1a", "lifetimes cannot start with a number", 0},
      {"a /* b /* c */", "unterminated block comment", 2},
      {"/** doc", "unterminated block comment", 0},
      {"f(x", "unclosed delimiter `(`", 1},
      {"{ [ ] ( }", "mismatched closing delimiter: expected `)`, found `}`", 8},
      {"a ]", "unexpected closing delimiter `]`", 2},
      {"1e", "expected at least one digit in exponent", 1},
      {"1.5e+", "expected at least one digit in exponent", 3},
      {"1E_", "expected at least one digit in exponent", 1},
      {"0x", "no valid digits found for number", 0},
      {"0b_", "no valid digits found for number", 0},
      {"0b102", "invalid digit for a base 2 literal", 4},
      {"0o8", "invalid digit for a base 8 literal", 2},
      {"0x1.5", "hexadecimal float literal is not supported", 3},
      {"0b1e3", "binary float literal is not supported", 3},
  };
  for (const ErrorCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    const testing::Lexed lexed = lexed_source(row.source);
    // Without a failure there is no message or offset to check, so the row ends here.
    if (!lexed.failed()) {
      ADD_FAILURE() << "lexed without error";
      continue;
    }
    // Checking the kind separates malformed source from a context that failed for another reason,
    // such as lack of memory.
    EXPECT_EQ(lexed.failure, FailureKind::ParseError) << "message: " << lexed.message;
    EXPECT_NE(str(lexed.message).find(row.message), std::string::npos) << "message: " << lexed.message;
    EXPECT_EQ(lexed.error_offset, row.offset) << "message: " << lexed.message;
  }
}

// Offsets are in bytes and count what the lexer skips: the byte order mark puts `z` at 3, and the
// shebang line with its newline puts it at 10. Each character of an operator has its own offset,
// so `x->>=` gives 0 to 4. An inner doc comment makes seven tokens and an outer one six, hence
// seven zeros and then six sixes in the row that has both.
TEST(Lexer, GivesTheOffsetWhereEachTokenStarts) {
  struct OffsetCase {
    std::string_view source;
    std::vector<std::uint32_t> offsets;
  };
  const OffsetCase cases[] = {
      {"a::b", {0, 1, 2, 3}},
      {"f( x )", {0, 1, 3, 5}},
      {" 'a \"s\" 1.5", {1, 2, 4, 8}},
      {"x->>=", {0, 1, 2, 3, 4}},
      // The tokens of a doc comment all start at the comment.
      {"/// d\nx", {0, 0, 0, 0, 0, 0, 6}},
      {"//! d\n/** e */ y", {0, 0, 0, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6, 15}},
      {"\xEF\xBB\xBFz", {3}},
      {"#!/bin/sh\nz", {10}},
  };
  for (const OffsetCase& row : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    const testing::Lexed lexed = lexed_source(row.source);
    // Stops the whole test, unlike the loops above that go on to the next row.
    ASSERT_FALSE(lexed.failed());
    EXPECT_EQ(std::vector<std::uint32_t>(lexed.offsets.begin(), lexed.offsets.end()), row.offsets);
    EXPECT_EQ(lexed.tokens.size(), lexed.offsets.size());
  }
}

// Cuts one source at every byte, so the input ends inside a doc comment, an escape, a raw string,
// a number and open groups in turn.
TEST(Lexer, StopsInsideTheSourceOnEveryTruncation) {
  const std::string_view source =
      "/// doc \"q\"\n#[a(b = \"c\\\"d\")] pub struct S<'a, T: 'a>(&'a T, [u8; 0x1F], r#\"x\"#, b'\\'', 1.5e-3);";
  // The bound is inclusive, so both the empty prefix and the complete source are tried.
  for (std::size_t size = 0; size <= source.size(); ++size) {
    // The prefix is a view into the longer text: no terminator follows it, and its size alone
    // marks where it ends.
    const std::string_view prefix = source.substr(0, size);
    const testing::Lexed lexed = lexed_source(prefix);
    // Some prefixes are valid source, such as the bare `///`, so success is accepted. On failure
    // the offset may equal the size, which means lexing stopped at the very end.
    if (lexed.failed()) {
      EXPECT_LE(lexed.error_offset, size) << "source: " << prefix << "\nmessage: " << lexed.message;
    }
  }
}

TEST(Lexer, HandlesDeepNestingWithoutRecursion) {
  // Deep enough that one call frame per nesting level would risk exhausting the stack, for groups
  // and for block comments alike.
  constexpr std::size_t kDepth = 200000;
  const std::string groups = std::string(kDepth, '(') + std::string(kDepth, ')');
  const testing::Lexed grouped = lexed_source(groups);
  ASSERT_FALSE(grouped.failed());
  ASSERT_EQ(grouped.tokens.size(), 2 * kDepth);
  // The first parenthesis is the outermost, so it pairs with the last token, index 399999.
  EXPECT_EQ(grouped.tokens[0].partner, 2 * kDepth - 1);

  std::string comments;
  for (std::size_t i = 0; i < kDepth; ++i) comments += "/*";
  for (std::size_t i = 0; i < kDepth; ++i) comments += "*/";
  const testing::Lexed commented = lexed_source(comments + "x");
  ASSERT_FALSE(commented.failed());
  EXPECT_EQ(commented.tokens.size(), 1u);
}

// Memory that runs out ends the lexing with the context's out-of-memory
// failure and no tokens, wherever it runs out; with memory enough the tokens
// are all there.
TEST(Lexer, RunningOutOfMemoryFailsTheContextWithNoTokens) {
  std::string source;
  for (int i = 0; i < 300; ++i) {
    // Mixes doc comments, whose literal texts are stored in the arena, with groups and plain
    // tokens, so that different kinds of allocation can be the one that fails.
    source += "/// doc " + std::to_string(i) + "\n#[a(b = \"c\")] fn f(x: &'a [u8; 3]) {}\n";
  }
  // The reference result, lexed on the shared arena without a ration.
  const testing::Lexed whole = lexed_source(source);
  ASSERT_FALSE(whole.failed());
  // These flags prove that the loop met both outcomes. If every ration were too small, or every
  // one sufficient, one branch would go untested without notice.
  bool stopped = false;
  bool completed = false;
  // Each round allows one block more than the last, starting from none, so the point of failure
  // moves further into the lexing.
  for (std::size_t blocks = 0; blocks < 12; ++blocks) {
    SCOPED_TRACE(::testing::Message() << blocks << " blocks");
    testing::RationedAllocator rationed{blocks};
    // A fresh arena per round keeps memory from an earlier round from helping this one. It is
    // declared after the allocator so that it is destroyed first.
    Arena arena(rationed.allocator());
    const testing::Lexed lexed = testing::lex_in(arena, testing::text_of(source));
    // The arena decides which outcome to expect, so the lexer's own report is checked against an
    // independent source.
    if (!arena.out_of_memory()) {
      EXPECT_FALSE(lexed.failed()) << lexed.message;
      // The full dumps are compared here, span markers included, since both sides come from the
      // lexer.
      EXPECT_EQ(testing::dump(lexed.tokens), testing::dump(whole.tokens));
      completed = true;
      continue;
    }
    stopped = true;
    // Running out of memory must not be reported as a parse error, because the source itself is
    // valid.
    EXPECT_EQ(lexed.failure, FailureKind::OutOfMemory);
    // Tokens lexed before the failure must not be left behind, or a caller could take them for the
    // complete source.
    EXPECT_TRUE(lexed.tokens.empty());
    EXPECT_TRUE(lexed.offsets.empty());
  }
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace zorv
