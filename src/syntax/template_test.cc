#include "syntax/template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expected_tokens;
using testing::input_tokens;
using testing::same_tokens;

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

// The placeholders a case's template names, which it binds and no others.
enum class Names { Name, Group, Op, NameAndGroup, All };

struct Parts {
  TokenSlice name;
  TokenSlice group;
  TokenSlice op;
};

// The template's instantiation into `out`, and the number of tokens it says
// the instantiation has.
std::size_t instantiate_into(TokenStream& out, const Template& tmpl, Names names, const Parts& parts) {
  switch (names) {
    case Names::Name:
      tmpl.instantiate_into(out, {{"Name", parts.name}});
      return tmpl.size({{"Name", parts.name}});
    case Names::Group:
      tmpl.instantiate_into(out, {{"Group", parts.group}});
      return tmpl.size({{"Group", parts.group}});
    case Names::Op:
      tmpl.instantiate_into(out, {{"Op", parts.op}});
      return tmpl.size({{"Op", parts.op}});
    case Names::NameAndGroup:
      tmpl.instantiate_into(out, {{"Name", parts.name}, {"Group", parts.group}});
      return tmpl.size({{"Name", parts.name}, {"Group", parts.group}});
    case Names::All:
      tmpl.instantiate_into(out, {{"Name", parts.name}, {"Group", parts.group}, {"Op", parts.op}});
      return tmpl.size({{"Name", parts.name}, {"Group", parts.group}, {"Op", parts.op}});
  }
  return 0;
}

struct InstantiationCase {
  const char* text;      // the template
  Names names;
  const char* expected;  // `«...»` marks the bound input tokens
};

// The spelled runs between placeholders are copied whole, so these cases
// put placeholders at the ends, side by side, between joint punctuation and
// inside groups that open in one run and close in another.
TEST(TemplateTest, InstantiationKeepsEveryTokenSpacingSpanAndGroup) {
  const TokenStream input = input_tokens("Meters ( z , w ) +=");
  const Parts parts{input.slice(0, 1), input.slice(1, 5), input.slice(6, 2)};
  const InstantiationCase cases[] = {
      {"$Name", Names::Name, "«Meters»"},
      {"fn $Name() -> Self { $Name }", Names::Name, "fn «Meters»() -> Self { «Meters» }"},
      {"{ $Group }", Names::Group, "{ «( z , w )» }"},
      {"a::$Name::b", Names::Name, "a::«Meters»::b"},
      {"$Name$Group$Op", Names::All, "«Meters» «( z , w )» «+=»"},
      {"x $Op y", Names::Op, "x «+=» y"},
      {"( $Name ( $Group [ $Op ] ) ) 'a", Names::All, "( «Meters» ( «( z , w )» [ «+=» ] ) ) 'a"},
  };
  for (const InstantiationCase& row : cases) {
    const Template tmpl(row.text);
    TokenStream out;
    const std::size_t size = instantiate_into(out, tmpl, row.names, parts);
    EXPECT_TRUE(same_tokens(out, expected_tokens(row.expected, input))) << row.text;
    EXPECT_TRUE(partners_pair_up(out)) << row.text;
    EXPECT_EQ(size, out.size()) << row.text;
  }
}

struct PairingCase {
  const char* before;  // what the stream holds before the template: `x`s and groups left open
  const char* text;    // the template
  Names names;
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
  const Parts parts{input.slice(0, 1), input.slice(1, 3), TokenSlice()};
  const PairingCase cases[] = {
      {"", "( a ) { b } [ $Name ]", Names::Name},
      {"xx", "( a ) { b } [ $Name ]", Names::Name},
      {"x(", "( a ( $Name ) { b } )", Names::Name},
      {"{[", "[ ( ) $Group ] ( ) { }", Names::Group},
      {"{(x", "( ( a ) $Name ) { ( ) $Group }", Names::NameAndGroup},
      {"x", "( ( a ) b ( $Group ) ( c ) ) ( d )", Names::Group},
      {"(x", "$Name ( ) $Group ( a ( b ) )", Names::NameAndGroup},
      {"(x", "( a ( b ) [ $Name ] ( c ) { } d )", Names::Name},
      {"x", "{ ( [ $Name ] ) ( $Group ) } ( )", Names::NameAndGroup},
      {"[", "( ( $Name ) ) { }", Names::Name},
  };
  for (const PairingCase& row : cases) {
    const Template tmpl(row.text);
    TokenStream out = stream_before(row.before);
    TokenStream one_by_one = stream_before(row.before);
    instantiate_into(out, tmpl, row.names, parts);
    TokenStream instantiated;
    instantiate_into(instantiated, tmpl, row.names, parts);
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

TEST(TemplateTest, ASpannedInstantiationGivesTheSpelledTokensTheSpanAndKeepsTheBoundOnes) {
  const TokenStream input = input_tokens("Meters");
  const Template tmpl("a::b! { [ $Name ] }");
  TokenStream out;
  out.push_ident("before");
  tmpl.instantiate_spanned_into(out, Span::of_input(7), {{"Name", input}});
  TokenStream expected;
  expected.push_ident("before");
  const TokenStream unspanned = expected_tokens("a::b! { [ «Meters» ] }", input);
  for (const Token& token : unspanned.tokens()) {
    Token spanned = token;
    if (token.span.is_call_site()) spanned.span = Span::of_input(7);
    expected.push(spanned);
  }
  EXPECT_TRUE(same_tokens(out, expected));
  EXPECT_TRUE(partners_pair_up(out));
}

TEST(TemplateTest, SpelledTokensAreTheTextLexedWithTheCallSiteSpan) {
  const TokenStream tokens = spelled_tokens("(u64, ::core::num::FpCategory)");
  EXPECT_TRUE(same_tokens(tokens, expected_tokens("(u64, ::core::num::FpCategory)", TokenSlice())));
  EXPECT_TRUE(partners_pair_up(tokens));
  EXPECT_THROW(spelled_tokens("Option<$T>"), TemplateError);
}

// Templates lex their own texts; whatever they take, they must lex as the
// tools' lexer does, which lexes as the host does.
TEST(TemplateTest, ATemplateLexesItsTextAsTheToolsLexerDoes) {
  const char* texts[] = {
      "<<= >>= ... ..= :: -> => == != <= >= && || += -= *= /= %= ^= &= |= << >> ..",
      "<<<== >>>= .... ::: ->> =>= !== &&& ||| -> > = < ! # % & * + , - . / : ; < = > ? @ ^ | ~",
      "<f64 as Path::Float>::method(self.0, a.0.b) -> Self",
      "fn f<'a, 'b: 'a>(x: &'a u8) -> &'static str",
      "#[allow(clippy::useless_attribute)] const _: () = { x };",
      "match *self { A => 0, B => 42 }\n\t\r [x; 3] |x| x as u64",
      "a/b a/ /b",
  };
  for (const char* text : texts) {
    EXPECT_TRUE(same_tokens(spelled_tokens(text), expected_tokens(text, TokenSlice()))) << text;
  }
}

// The message of the `TemplateError` that `fault` throws, or nothing.
template <typename Fault>
std::string template_error(const Fault& fault) {
  try {
    fault();
  } catch (const TemplateError& error) {
    return error.what();
  }
  return {};
}

// Each fault of a template, or of an instantiation, throws with a message
// that names the template and what is wrong with it.
TEST(TemplateTest, AFaultyTemplateOrInstantiationThrows) {
  const TokenStream input = input_tokens("Meters f64");
  const Token& name = input[0];
  const Token& inner = input[1];
  struct FaultCase {
    const char* what;
    std::string message;
    std::string thrown;
  };
  const FaultCase cases[] = {
      {"a text that does not lex", "the template `fn f( {` does not lex: unclosed delimiter `{`",
       template_error([] { Template("fn f( {"); })},
      // What templates do not take, as the host's lexer would read it
      // otherwise than the template's.
      {"a string", "the template `f(\"x\")` does not lex: templates take no `\"`",
       template_error([] { Template("f(\"x\")"); })},
      {"a character", "the template `'x'` does not lex: templates take no character literals",
       template_error([] { Template("'x'"); })},
      {"a raw identifier",
       "the template `r#type` does not lex: `r#` may start a prefixed literal or a raw identifier, which templates "
       "do not take",
       template_error([] { Template("r#type"); })},
      {"a byte", "the template `b'x'` does not lex: `b'` may start a prefixed literal or a raw identifier, which "
       "templates do not take",
       template_error([] { Template("b'x'"); })},
      {"an integer with a suffix",
       "the template `0u8` does not lex: `0u8` is no decimal integer, the one literal templates take",
       template_error([] { Template("0u8"); })},
      {"a float", "the template `x = 1.5` does not lex: `1.` starts a float, which templates do not take",
       template_error([] { Template("x = 1.5"); })},
      {"a line comment", "the template `a // b` does not lex: templates take no comments",
       template_error([] { Template("a // b"); })},
      {"a block comment", "the template `a /* b */` does not lex: templates take no comments",
       template_error([] { Template("a /* b */"); })},
      {"a shebang line", "the template `#!x` does not lex: templates take no shebang line",
       template_error([] { Template("#!x"); })},
      {"a backslash", "the template `a \\ b` does not lex: templates take no `\\`",
       template_error([] { Template("a \\ b"); })},
      {"a closing delimiter without its opening one",
       "the template `a ) b` does not lex: unexpected closing delimiter `)`", template_error([] { Template("a ) b"); })},
      {"mismatched delimiters",
       "the template `( ]` does not lex: mismatched closing delimiter: expected `)`, found `]`",
       template_error([] { Template("( ]"); })},
      {"a `$` before no name", "the template `[ $ ] ( $Name )` has a `$` that names no placeholder",
       template_error([] { Template("[ $ ] ( $Name )"); })},
      {"a `$` at the end", "the template `$Name $` has a `$` that names no placeholder",
       template_error([] { Template("$Name $"); })},
      {"more placeholders than an instantiation holds",
       "the template `$A $B $C $D $E $F $G $H $I` names more placeholders than an instantiation holds",
       template_error([] { Template("$A $B $C $D $E $F $G $H $I"); })},
      {"a long text, cut short",
       "the template `impl $Path::Float for $Name { fn x() -> Self { $Name(<$Inner...` has no binding for "
       "`$Path`",
       template_error([&] {
         Template(R"(
           impl $Path::Float for $Name {
               fn x() -> Self { $Name(<$Inner as $Path::Float>::x()) }
           }
         )")
             .instantiate({{"Name", name}, {"Inner", inner}});
       })},
      {"a placeholder without a binding", "the template `[$Missing] :: $Name` has no binding for `$Missing`",
       template_error([&] { Template("[$Missing] :: $Name").instantiate({{"Name", name}}); })},
      {"a misspelt binding", "the template `$Name: $Inner` has no binding for `$Inner`",
       template_error([&] { Template("$Name: $Inner").instantiate({{"Name", name}, {"Iner", inner}}); })},
      {"a binding that no placeholder takes",
       "the template `$Name` is given a binding of `$Inner`, which no placeholder of it takes",
       template_error([&] { Template("$Name").instantiate({{"Name", name}, {"Inner", inner}}); })},
      {"a binding given twice",
       "the template `$Name` is given a binding of `$Name`, which no placeholder of it takes",
       template_error([&] { Template("$Name").instantiate({{"Name", name}, {"Name", inner}}); })},
      {"a binding that no placeholder takes, when counting",
       "the template `$Name` is given a binding of `$Inner`, which no placeholder of it takes",
       template_error([&] { Template("$Name").size({{"Name", name}, {"Inner", inner}}); })},
      {"no binding at all", "the template `$Name` has no binding for `$Name`",
       template_error([&] {
         TokenStream out;
         Template("$Name").instantiate_into(out, {});
       })},
  };
  for (const FaultCase& row : cases) EXPECT_EQ(row.thrown, row.message) << row.what;
}

struct Conversion {
  std::string_view method;
  std::string_view type;
};

constexpr Conversion kConversions[] = {{"from_i8", "i8"}, {"from_u8", "u8"}, {"from_i16", "i16"}};

// Rows write, and count, what each row's own instantiation would.
TEST(TemplateTest, RowsWriteTheTemplateOfEachRowWithWhatTheyShare) {
  const TokenStream input = input_tokens("Meters f64");
  const TokenSlice name = input.slice(0, 1);
  const TokenSlice inner = input.slice(1, 1);
  const Template method("fn $Method(n: $Prim) -> $Name { $Name(<$Inner>::$Method(n)) }");
  const Template marker("const $Method: () = ();");
  // The rows choose between two templates, and `$Name` and `$Inner` serve
  // only one of them; the second row names its bindings in the other order.
  const auto write_row = [&](const Conversion& conversion, RowWriter& write) {
    const Token method_name = Token::ident(conversion.method);
    const Token type = Token::ident(conversion.type);
    if (conversion.type == "u8") {
      write(method, {{"Prim", type}, {"Method", method_name}});
      write(marker, {{"Method", method_name}});
    } else {
      write(method, {{"Method", method_name}, {"Prim", type}});
    }
  };
  const Rows rows({{"Name", name}, {"Inner", inner}}, kConversions, write_row);
  const TokenStream out = rows.instantiate();
  const char* expected =
      "fn from_i8(n: i8) -> «Meters» { «Meters»(<«f64»>::from_i8(n)) } "
      "fn from_u8(n: u8) -> «Meters» { «Meters»(<«f64»>::from_u8(n)) } "
      "const from_u8: () = (); "
      "fn from_i16(n: i16) -> «Meters» { «Meters»(<«f64»>::from_i16(n)) }";
  EXPECT_TRUE(same_tokens(out, expected_tokens(expected, input)));
  EXPECT_TRUE(partners_pair_up(out));
  EXPECT_EQ(rows.size(), out.size());
  TokenStream spliced;
  Template("{ $Rows }").instantiate_into(spliced, {{"Rows", rows.splice()}});
  EXPECT_EQ(spliced.size(), out.size() + 2);
}

// Rows that name a binding with another text of the same name than the
// last row did.
TEST(TemplateTest, RowsFindABindingWhoseNameIsAnotherTextOfTheSameName) {
  const TokenStream input = input_tokens("Meters");
  const Template method("fn $Method() -> $Name {}");
  const std::string one_text = "Method";
  const std::string another_text = "Method";
  const auto write_row = [&](const Conversion& conversion, RowWriter& write) {
    const Token method_name = Token::ident(conversion.method);
    write(method, {{conversion.type == "u8" ? another_text : one_text, method_name}});
  };
  const Rows rows({{"Name", input}}, kConversions, write_row);
  EXPECT_TRUE(same_tokens(rows.instantiate(),
                          expected_tokens("fn from_i8() -> «Meters» {} fn from_u8() -> «Meters» {} "
                                          "fn from_i16() -> «Meters» {}",
                                          input)));
}

TEST(TemplateTest, FaultyRowsThrow) {
  const TokenStream input = input_tokens("Meters f64");
  const Token& name = input[0];
  const Token& inner = input[1];
  const Template method("fn $Method() -> $Name {}");
  const Token method_name = Token::ident("zero");
  struct FaultCase {
    const char* what;
    std::string message;
    std::string thrown;
  };
  const FaultCase cases[] = {
      {"a shared binding that no template takes",
       "rows share a binding of `$Inner`, which no placeholder of their templates takes",
       template_error([&] {
         Rows({{"Name", name}, {"Inner", inner}}, kConversions,
              [&](const Conversion&, RowWriter& write) { write(method, {{"Method", method_name}}); })
             .size();
       })},
      {"a row that leaves a placeholder unbound",
       "the template `fn $Method() -> $Name {}` has no binding for `$Method`",
       template_error([&] {
         Rows({{"Name", name}}, kConversions, [&](const Conversion&, RowWriter& write) { write(method, {}); })
             .size();
       })},
      {"a row binding that no placeholder takes",
       "the template `fn $Method() -> $Name {}` is given a binding of `$Inner`, which no placeholder of it takes",
       template_error([&] {
         Rows({{"Name", name}}, kConversions, [&](const Conversion&, RowWriter& write) {
           write(method, {{"Method", method_name}, {"Inner", inner}});
         }).instantiate();
       })},
      {"a row binding of a shared placeholder",
       "the template `fn $Method() -> $Name {}` is given a binding of `$Name`, which no placeholder of it takes",
       template_error([&] {
         Rows({{"Name", name}}, kConversions, [&](const Conversion&, RowWriter& write) {
           write(method, {{"Method", method_name}, {"Name", inner}});
         }).size();
       })},
      {"a later row that misspells a binding", "the template `fn $Method() -> $Name {}` has no binding for `$Method`",
       template_error([&] {
         Rows({{"Name", name}}, kConversions, [&](const Conversion& conversion, RowWriter& write) {
           write(method, {{conversion.type == "i16" ? "Mehtod" : "Method", method_name}});
         }).size();
       })},
  };
  for (const FaultCase& row : cases) EXPECT_EQ(row.thrown, row.message) << row.what;
}

}  // namespace
}  // namespace zorv
