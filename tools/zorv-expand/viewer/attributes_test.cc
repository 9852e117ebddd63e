/*
 * Checks attribute reading on real source text run through the lexer. The first test renders each
 * result as text with `describe` and compares it with a table row, so one string covers
 * attributes, conditions, verdicts, errors and presence together. The second reads a single run of
 * attributes and puts the questions about names, lists and string values to it.
 */
#include "attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core_types.h"
#include "syntax/lexer.h"
#include "test_configuration.h"

namespace zorv::viewer {
namespace {

// The source text of tokens `first` up to `end`.
std::string source_text(std::string_view source, const LexedSource& lexed, std::size_t first, std::size_t end) {
  // `end` is excluded, so the range must hold at least one token. A closing token is counted as
  // one character instead of by its `text`.
  const Token& last = lexed.tokens[end - 1];
  const std::size_t stop = lexed.offsets[end - 1] + (last.kind == TokenKind::Close ? 1 : last.text.size());
  return std::string(source.substr(lexed.offsets[first], stop - lexed.offsets[first]));
}

// The attributes as the compiler applies them, one a line: each with the
// predicates it stands under, outermost first (`-` before one that does not
// apply), then the verdict of each `cfg` that applies, the errors, and
// whether the item is there.
std::string describe(std::string_view source, const LexedSource& lexed, const OuterAttributes& attributes) {
  std::string out;
  for (const Attribute& attribute : attributes.attributes) {
    out += attribute.applies ? "" : "-";
    out += source_text(source, lexed, attribute.first, attribute.end);
    std::string chain;
    // Walks from the innermost condition outwards and puts each in front of the chain, so
    // `repr(C)` under `windows` under `unix` comes out as `[unix, windows]`.
    for (auto at = attribute.condition; at; at = attributes.conditions[*at].outer) {
      const Condition& condition = attributes.conditions[*at];
      // `last` is included in a condition, while `source_text` wants an excluded end, hence the `+
      // 1`.
      chain = source_text(source, lexed, condition.first, condition.last + 1) + (chain.empty() ? "" : ", ") + chain;
    }
    if (!chain.empty()) out += " [" + chain + "]";
    out += "\n";
  }
  // A `cfg` that got a verdict shows up twice in the text: once among the attributes and once
  // here.
  for (const CfgCheck& check : attributes.checks) {
    const Attribute& attribute = attributes.attributes[check.attribute];
    out += source_text(source, lexed, attribute.first, attribute.end) + (check.holds ? " holds\n" : " fails\n");
  }
  for (const CfgError& error : attributes.errors) {
    // Errors carry a token index; the offset makes the expected text countable by hand. In `#[cfg]
    // struct A;` the `]` is at offset 5.
    out += "error at " + std::to_string(lexed.offsets[error.token]) + ": " + error.message + "\n";
  }
  out += attributes.present() ? "present" : "absent";
  return out;
}

// Every row starts with attributes and goes on with a `struct`, which the checks after the
// comparison rely on.
TEST(Attributes, AppliesCfgAttrAndCfgAsTheCompilerDoes) {
  struct Case {
    std::string_view source;
    std::string_view attributes;
  };
  // The expectations take `unix` as holding and `windows` as failing. Offsets count from the start
  // of the row: in `#[cfg_attr(unix, , x)] struct A;` the predicate covers 11 to 14, the first
  // comma is at 15 and the second at 17, where the error is reported, while `x` is still listed.
  const Case cases[] = {
      {"#[doc = \"x\"] #[derive(Zero)] struct A;", "doc = \"x\"\nderive(Zero)\npresent"},
      // Each `cfg_attr` stands for its attributes, in source order, at any
      // depth; those whose predicates fail are kept to be named.
      {"#[cfg_attr(unix, derive(Zero), cfg_attr(windows, repr(C)), zorv_traits = \"num\")] #[repr(u8)] struct A;",
       "derive(Zero) [unix]\n-repr(C) [unix, windows]\nzorv_traits = \"num\" [unix]\nrepr(u8)\npresent"},
      {"#[cfg_attr(unix, cfg_attr(all(unix, not(windows)), derive(One)), derive(Zero),)] struct A;",
       "derive(One) [unix, all(unix, not(windows))]\nderive(Zero) [unix]\npresent"},
      {"#[cfg_attr(unix,)] #[cfg_attr(windows, derive(Zero))] struct A;", "-derive(Zero) [windows]\npresent"},
      // A `cfg` decides whether the item is there, also from a `cfg_attr`.
      {"#[cfg(unix)] #[cfg(not(windows))] struct A;",
       "cfg(unix)\ncfg(not(windows))\ncfg(unix) holds\n"
       "cfg(not(windows)) holds\npresent"},
      {"#[cfg(unix)] #[cfg(windows)] struct A;",
       "cfg(unix)\ncfg(windows)\ncfg(unix) holds\ncfg(windows) fails\nabsent"},
      {"#[cfg_attr(unix, cfg(windows))] struct A;", "cfg(windows) [unix]\ncfg(windows) fails\nabsent"},
      {"#[cfg_attr(windows, cfg(windows))] struct A;", "-cfg(windows) [windows]\npresent"},
      // Under a `cfg_attr` that fails, nothing is evaluated, so nothing is
      // malformed.
      {"#[cfg_attr(windows, cfg_attr(foo(x), y), cfg(bar(y)))] struct A;",
       "-y [windows, foo(x)]\n-cfg(bar(y)) [windows]\npresent"},
      // Malformed attributes, at the token that shows why.
      {"#[cfg] struct A;", "cfg\nerror at 5: expected `(` after `cfg`, found `]`\nabsent"},
      {"#[cfg = \"x\"] struct A;", "cfg = \"x\"\nerror at 6: expected `(` after `cfg`, found `=`\nabsent"},
      {"#[cfg(unix) x] struct A;",
       "cfg(unix) x\nerror at 12: expected the end of the attribute after `cfg(...)`, found `x`\nabsent"},
      {"#[cfg(foo(x))] struct A;",
       "cfg(foo(x))\nerror at 6: unknown cfg operator `foo`; expected `all`, `any` or `not`\nabsent"},
      {"#[cfg_attr] struct A;", "error at 10: expected `(` after `cfg_attr`, found `]`\nabsent"},
      {"#[cfg_attr()] struct A;", "error at 11: expected a cfg predicate, found `)`\nabsent"},
      {"#[cfg_attr(unix)] struct A;", "error at 15: expected `,` after the predicate of `cfg_attr`, found `)`\nabsent"},
      {"#[cfg_attr(unix windows, x)] struct A;",
       "error at 16: expected `,` after the predicate of `cfg_attr`, found `windows`\nabsent"},
      {"#[cfg_attr(unix, derive(Zero) x)] struct A;",
       "error at 30: expected `,` after an attribute in `cfg_attr`, found `x`\nabsent"},
      {"#[cfg_attr(unix, , x)] struct A;",
       "x [unix]\nerror at 17: expected an attribute in `cfg_attr`, found `,`\nabsent"},
      {"#[cfg_attr(unix, \"x\")] struct A;", "error at 17: expected an attribute in `cfg_attr`, found `\"x\"`\nabsent"},
      // A macro's template: its predicates are its uses', and hold here.
      {"#[cfg($c)] #[cfg_attr($d, derive(Zero))] struct $n;", "cfg($c)\nderive(Zero) [$d]\ncfg($c) holds\npresent"},
  };
  for (const Case& row : cases) {
    // Names the row in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(::testing::Message() << "source: " << row.source);
    Arena arena;
    Context lexing(arena);
    const LexedSource lexed = lex(lexing, as_text(row.source));
    // Ends the test when lexing fails, as the tokens below would mean nothing then.
    ASSERT_FALSE(lexing.failed());
    // Made anew for each row, so no row depends on what an earlier one evaluated.
    Configuration configuration = unix_with_feature_a(false);
    const OuterAttributes attributes = read_outer_attributes(lexed.tokens, 0, configuration);
    EXPECT_EQ(describe(row.source, lexed, attributes), row.attributes);
    EXPECT_EQ(attributes.first, 0u);
    // The run must stop right at the item, also in the malformed rows: its end comes from matching
    // brackets, not from the attributes being well formed.
    EXPECT_TRUE(lexed.tokens[attributes.end].is_ident("struct"));
  }
}

// The attributes differ in form but share names: `path` with a string and with a number, `derive`
// as a list, with a value and bare. Each question must therefore look at the form and not just at
// the name.
TEST(Attributes, ReadsTheFormsOfAttributes) {
  const std::string_view source =
      "#[derive(Zero)] #[cfg(unix)] #[path = \"p.rs\"] #[path = 7] #[derive = x] #[derive] #[zorv_traits = r\"n\"] "
      "struct A;";
  Arena arena;
  Context lexing(arena);
  const LexedSource lexed = lex(lexing, as_text(source));
  // Default options are enough, since this test looks at the forms and at no verdict.
  Configuration configuration([] { return CfgOptions(); }, true);
  const OuterAttributes attributes = read_outer_attributes(lexed.tokens, 0, configuration);
  // An assertion that ends the test, because the lines below index the attributes up to 6.
  ASSERT_EQ(attributes.attributes.size(), 7u);
  const TokenStream& tokens = lexed.tokens;
  std::string names;
  for (const Attribute& attribute : attributes.attributes)
    names += std::string(attribute_name(tokens, attribute)) + " ";
  // The name does not depend on the value, so `path = 7` is still `path`. The loop adds the space
  // at the end.
  EXPECT_EQ(names, "derive cfg path path derive derive zorv_traits ");
  EXPECT_TRUE(is_list_attribute(tokens, attributes.attributes[0], "derive"));
  // Attribute 4 is `derive = x` and attribute 5 a bare `derive`: the right name, but no
  // parentheses.
  EXPECT_FALSE(is_list_attribute(tokens, attributes.attributes[4], "derive"));
  EXPECT_FALSE(is_list_attribute(tokens, attributes.attributes[5], "derive"));
  EXPECT_EQ(string_attribute_value(tokens, attributes.attributes[2], "path"), "p.rs");
  // `7` is a literal but not a string, so there is no value.
  EXPECT_EQ(string_attribute_value(tokens, attributes.attributes[3], "path"), std::nullopt);
  // Written as the raw string `r"n"`; the value comes without the prefix and quotes.
  EXPECT_EQ(string_attribute_value(tokens, attributes.attributes[6], "zorv_traits"), "n");
  // The form is right but the name is not, which must also give no value.
  EXPECT_EQ(string_attribute_value(tokens, attributes.attributes[6], "path"), std::nullopt);
}

}  // namespace
}  // namespace zorv::viewer
