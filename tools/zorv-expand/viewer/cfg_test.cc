/*
 * Checks `cfg` predicates from source text to verdict, and the reading of options and string
 * literals on their own. `verdict_of` wraps a predicate in `cfg(...)`, lexes it, evaluates it
 * against the options of `test_options` and returns the result as one string, so that tables can
 * list verdicts and errors alike. Other tests count how often the options are loaded, and one
 * nests a predicate very deeply.
 */
#include "cfg.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core_types.h"
#include "syntax/lexer.h"

namespace zorv::viewer {
namespace {

CfgOptions test_options() {
  CfgOptions options;
  // The text also holds a blank line, a line ending in `\r\n` and a value with an escape:
  // `tab\there` is stored as `tab`, a tab character and `here`.
  EXPECT_TRUE(options.set_printed("unix\ntarget_os=\"linux\"\n\nfeature=\"a\"\r\nkey=\"tab\\there\"\n"));
  return options;
}

// What `cfg(predicate)` comes to: `true`, `false`, or the error as the
// byte offset in `predicate` of the token it points at and its message.
std::string verdict_of(std::string_view predicate, bool assume_all, int* loads = nullptr) {
  const std::string source = "cfg(" + std::string(predicate) + ")";
  Arena arena;
  Context lexing(arena);
  const LexedSource lexed = lex(lexing, as_text(source));
  EXPECT_FALSE(lexing.failed()) << source;
  if (lexing.failed()) return "does not lex";
  Configuration configuration(
      [loads] {
        if (loads != nullptr) ++*loads;
        return test_options();
      },
      assume_all);
  // Token 0 is `cfg` and token 1 its `(`, so the predicate starts at 2 and ends at the partner of
  // that parenthesis.
  const CfgVerdict verdict = configuration.evaluate(lexed.tokens, 2, lexed.tokens[1].partner, "cfg");
  if (verdict.error) {
    // Takes off the four bytes of `cfg(`, so that offsets count from the start of the predicate.
    return std::to_string(lexed.offsets[verdict.error->token] - 4) + ": " + verdict.error->message;
  }
  return verdict.holds ? "true" : "false";
}

TEST(Cfg, EvaluatesPredicatesAsTheCompilerDoes) {
  struct Case {
    std::string_view predicate;
    std::string_view verdict;
  };
  // Offsets can be counted off in the predicate: in `not(unix, windows)`, `windows` starts after
  // the ten bytes of `not(unix, `. An error found where the list ends points at the closing `)`,
  // one past the last byte of the predicate when that list is the outermost.
  const Case cases[] = {
      {"unix", "true"},
      {"windows", "false"},
      {"feature = \"a\"", "true"},
      {"feature = \"b\"", "false"},
      {"feature", "false"},
      {"target_os = \"linux\"", "true"},
      // The value is compared once decoded, however it is written.
      {"feature = r\"a\"", "true"},
      {"feature = r#\"a\"#", "true"},
      {"feature = \"\\x61\"", "true"},
      {"feature = \"\\u{61}\"", "true"},
      {"key = \"tab\\there\"", "true"},
      {"key = \"tab here\"", "false"},
      {"all()", "true"},
      {"any()", "false"},
      {"all(unix, feature = \"a\",)", "true"},
      {"all(unix, windows)", "false"},
      {"any(windows, unix)", "true"},
      {"not(unix)", "false"},
      {"not(not(unix),)", "true"},
      {"all(unix, not(any(windows, feature = \"b\")))", "true"},
      {"true", "true"},
      {"false", "false"},
      {"not(false)", "true"},
      // A raw identifier is a name, never the boolean literal.
      {"r#true", "false"},
      {"r#unix", "true"},
      // What the compiler rejects, at the token that shows why.
      {"", "0: expected a cfg predicate, found `)`"},
      {"unix, windows", "6: `cfg` takes one predicate; combine several with `all(...)` or `any(...)`"},
      {"unix,", "true"},
      {"not()", "4: expected a cfg predicate, found `)`"},
      {"not(unix, windows)", "10: `not` takes one predicate; combine several with `all(...)` or `any(...)`"},
      {"foo(x)", "0: unknown cfg operator `foo`; expected `all`, `any` or `not`"},
      {"r#all(unix)", "0: unknown cfg operator `all`; expected `all`, `any` or `not`"},
      {"a = 3", "4: expected a string literal after `a =`, found `3`"},
      {"a = b\"x\"", "4: expected a string literal after `a =`, found `b\"x\"`"},
      {"a = \"x\"suffix", "4: expected a string literal after `a =`, found `\"x\"suffix`"},
      {"a =", "3: expected a string literal after `a =`, found `)`"},
      {"a = b", "4: expected a string literal after `a =`, found `b`"},
      {"a::b", "1: expected `)` after the predicate of `cfg`, found `:`"},
      {"\"a\"", "0: expected a cfg predicate, found `\"a\"`"},
      {"any(,)", "4: expected a cfg predicate, found `,`"},
      {"all(a b)", "6: expected `,` or `)` after an argument of `all`, found `b`"},
      {"all(a, not(b c))", "13: expected `,` or `)` after an argument of `not`, found `c`"},
      {"(unix)", "0: expected a cfg predicate, found `(`"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(verdict_of(row.predicate, false), row.verdict) << "cfg(" << row.predicate << ")";
  }
}

// Even `not(unix)` and `any()` hold here, because the assumption covers the whole predicate and
// not just its names. A malformed predicate still fails, and the loader must not run at all.
TEST(Cfg, AssumingAllHoldsOnlyReadsThePredicates) {
  struct Case {
    std::string_view predicate;
    std::string_view verdict;
  };
  const Case cases[] = {
      {"windows", "true"},
      {"not(unix)", "true"},
      {"any()", "true"},
      {"all(unix, not(windows))", "true"},
      {"foo(x)", "0: unknown cfg operator `foo`; expected `all`, `any` or `not`"},
  };
  for (const Case& row : cases) {
    int loads = 0;
    EXPECT_EQ(verdict_of(row.predicate, true, &loads), row.verdict) << "cfg(" << row.predicate << ")";
    EXPECT_EQ(loads, 0) << "cfg(" << row.predicate << ")";
  }
}

// The options are looked up for the first name that needs them, and once.
TEST(Cfg, LooksUpTheOptionsOnceAndOnlyForNames) {
  // These are settled by operators and boolean literals alone, or fail at the unknown operator
  // before any name is looked up.
  const std::string_view predicates[] = {"true", "all()", "not(false)", "foo(x)"};
  for (const std::string_view predicate : predicates) {
    int loads = 0;
    verdict_of(predicate, false, &loads);
    EXPECT_EQ(loads, 0) << predicate;
  }
  Arena arena;
  Context lexing(arena);
  const LexedSource lexed = lex(lexing, "cfg(unix) cfg(all(windows, feature = \"a\"))");
  int loads = 0;
  Configuration configuration(
      [&loads] {
        ++loads;
        return test_options();
      },
      false);
  // The tokens are `cfg`, `(`, `unix`, `)`, then `cfg`, `(` and `all`, so the predicates start at
  // 2 and 6. Both calls go through the same `Configuration`, which is why one load serves them.
  EXPECT_TRUE(configuration.evaluate(lexed.tokens, 2, 3, "cfg").holds);
  EXPECT_FALSE(configuration.evaluate(lexed.tokens, 6, lexed.tokens[5].partner, "cfg").holds);
  EXPECT_EQ(loads, 1);
}

// Nesting takes no call stack: a predicate of this depth would exhaust it.
TEST(Cfg, EvaluatesDeeplyNestedPredicates) {
  // The depth is even, so the negations cancel out and the verdict is that of `unix`.
  constexpr int kDepth = 100000;
  std::string predicate;
  for (int k = 0; k < kDepth; ++k) predicate += "not(";
  predicate += "unix";
  predicate += std::string(kDepth, ')');
  EXPECT_EQ(verdict_of(predicate, false), "true");
}

TEST(Cfg, ReadsOptionsAsTheCompilerWritesThem) {
  struct Case {
    std::string_view text;
    std::string_view read;  // `name` or `name=value`, empty when it is no option
  };
  const Case cases[] = {
      {"unix", "unix"},
      {"feature=\"a\"", "feature=a"},
      {" feature = \"a b\" ", "feature=a b"},
      {"target_feature=\"sse\\x32\"", "target_feature=sse2"},
      {"r=r\"x\"", "r=x"},
      {"_under", "_under"},
      {"", ""},
      {"=\"a\"", ""},
      {"1st", ""},
      {"feature=a", ""},
      {"feature=\"a", ""},
      {"a b", ""},
      {"feature=\"a\" x", ""},
  };
  for (const Case& row : cases) {
    const std::optional<CfgOption> option = parse_cfg_option(row.text);
    // Folds the result into one string; a refused text gives an empty one, which no accepted
    // option can, since a name has at least one character.
    const std::string read = !option ? "" : option->name + (option->value ? "=" + *option->value : "");
    EXPECT_EQ(read, row.read) << row.text;
  }
  CfgOptions options;
  // `not` is read as a name, but what follows it is no `=`, so the second line stops the reading.
  EXPECT_FALSE(options.set_printed("unix\nnot an option\n"));
}

TEST(Cfg, DecodesStringLiteralsAndNothingElse) {
  struct Case {
    std::string_view literal;
    std::optional<std::string_view> value;
  };
  const Case cases[] = {
      {"\"plain\"", "plain"},
      {"\"\\n\\r\\t\\\\\\0\\'\\\"\"", std::string_view("\n\r\t\\\0'\"", 7)},
      {"\"\\x7F\\u{1F600}\\u{00_e9}\"", "\x7F\xF0\x9F\x98\x80\xC3\xA9"},
      {"\"line \\\n    continued\"", "line continued"},
      {"r\"raw \\n\"", "raw \\n"},
      {"r##\"a \"# b\"##", "a \"# b"},
      {"\"\\x80\"", std::nullopt},
      {"\"\\u{D800}\"", std::nullopt},
      {"\"\\u{110000}\"", std::nullopt},
      {"\"\\q\"", std::nullopt},
      {"\"x\"suffix", std::nullopt},
      {"r#\"x\"", std::nullopt},
      {"b\"x\"", std::nullopt},
      {"c\"x\"", std::nullopt},
      {"'x'", std::nullopt},
      {"7", std::nullopt},
  };
  for (const Case& row : cases) {
    const std::optional<std::string> value = string_literal_value(row.literal);
    EXPECT_EQ(value.has_value(), row.value.has_value()) << row.literal;
    // Compares contents only when both sides have a value; a mismatch in that is already reported
    // above.
    if (value && row.value) {
      EXPECT_EQ(*value, *row.value) << row.literal;
    }
  }
}

}  // namespace
}  // namespace zorv::viewer
