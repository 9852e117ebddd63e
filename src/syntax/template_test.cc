#include "syntax/template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/context.h"
#include "syntax/template_lexer.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expected_tokens;
using testing::input_tokens;
using testing::same_tokens;
using testing::str;
using testing::test_arena;

// `text` lexed as the test runs, as the generator lexes the core's texts,
// and its records made as it writes them into a table, into the test
// arena; a text with a fault fails the test.
const Template& lexed(Text text) {
  const TemplateLexing counted = lex_template(text);
  EXPECT_EQ(counted.fault, TemplateFault::None) << text << " at " << counted.fault_at;
  Arena& arena = test_arena();
  Token* const tokens = new (arena.allocate_array<Token>(counted.tokens + 1)) Token[counted.tokens + 1];
  TemplateSlot* const slots =
      new (arena.allocate_array<TemplateSlot>(counted.slots + 1)) TemplateSlot[counted.slots + 1];
  auto* const delimiters = arena.allocate_array<std::uint32_t>(counted.delimiters + 1);
  const TemplateLexing filled = lex_template(text, tokens, slots, delimiters);
  EXPECT_EQ(filled.tokens, counted.tokens) << text;
  EXPECT_EQ(filled.slots, counted.slots) << text;
  auto* const records = arena.allocate_array<unsigned char>(template_records_size(filled) + 1);
  encode_template(text, filled, tokens, slots, records);
  const TemplateTable table = {reinterpret_cast<const char*>(records), filled.tokens, filled.slots, text.size() + 1};
  return *new (arena.allocate(sizeof(Template))) Template(text, table);
}

// The tokens a template without placeholders spells.
TokenStream spelled(const Template& tmpl) {
  Context context(test_arena());
  TokenStream out(test_arena());
  tmpl.instantiate_into(context, out);
  EXPECT_FALSE(context.failed()) << context.message();
  return out;
}

// Every delimiter's partner is the one a walk of the stream pairs it with;
// unless `all_closed`, groups may be left open.
::testing::AssertionResult partners_pair_up(const TokenStream& tokens, bool all_closed = true) {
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
  if (all_closed && !open.empty()) return ::testing::AssertionFailure() << "token " << open.back() << " is not closed";
  return ::testing::AssertionSuccess();
}

// The placeholders a case's template names, which it binds and no others.
enum class Names { Name, Group, Op, NameAndGroup, All };

struct Parts {
  TokenSlice name;
  TokenSlice group;
  TokenSlice op;
};

// The template's instantiation into `out`.
void instantiate_into(Context& context, TokenStream& out, const Template& tmpl, Names names, const Parts& parts) {
  switch (names) {
    case Names::Name: return tmpl.instantiate_into(context, out, {{"Name", parts.name}});
    case Names::Group: return tmpl.instantiate_into(context, out, {{"Group", parts.group}});
    case Names::Op: return tmpl.instantiate_into(context, out, {{"Op", parts.op}});
    case Names::NameAndGroup:
      return tmpl.instantiate_into(context, out, {{"Name", parts.name}, {"Group", parts.group}});
    case Names::All:
      return tmpl.instantiate_into(context, out, {{"Name", parts.name}, {"Group", parts.group}, {"Op", parts.op}});
  }
}

struct InstantiationCase {
  Text text;  // the template
  Names names;
  const char* expected;  // `«...»` marks the bound input tokens
};

// A template's tokens are copied between its placeholders, so these cases
// put placeholders at the ends, side by side, between joint punctuation and
// inside groups that open before a placeholder and close after it.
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
      {"$ Name", Names::Name, "«Meters»"},
  };
  for (const InstantiationCase& row : cases) {
    Context context(test_arena());
    TokenStream out(test_arena());
    instantiate_into(context, out, lexed(row.text), row.names, parts);
    EXPECT_FALSE(context.failed()) << row.text << ": " << context.message();
    EXPECT_TRUE(same_tokens(out, expected_tokens(row.expected, input))) << row.text;
    EXPECT_TRUE(partners_pair_up(out)) << row.text;
  }
}

struct PairingCase {
  const char* before;  // what the stream holds before the template: `x`s and groups left open
  Text text;           // the template
  Names names;
};

// `before` pushed token by token: an identifier for each `x`, a group opened for each opening delimiter.
TokenStream stream_before(std::string_view before) {
  TokenStream out(test_arena());
  for (const char c : before) {
    if (c == '(') out.open(Delimiter::Parenthesis);
    if (c == '[') out.open(Delimiter::Bracket);
    if (c == '{') out.open(Delimiter::Brace);
    if (c == 'x') out.push_ident("x");
  }
  return out;
}

// A template's groups pair up in the stream it is instantiated into. These
// cases instantiate where the stream already holds tokens and open groups,
// with groups that open and close between placeholders next to groups that
// a placeholder stands in, and compare every partner with the tokens pushed
// one by one.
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
    Context context(test_arena());
    const Template& tmpl = lexed(row.text);
    TokenStream out = stream_before(row.before);
    TokenStream one_by_one = stream_before(row.before);
    instantiate_into(context, out, tmpl, row.names, parts);
    TokenStream instantiated(test_arena());
    instantiate_into(context, instantiated, tmpl, row.names, parts);
    ASSERT_FALSE(context.failed()) << row.text << ": " << context.message();
    for (const Token& token : instantiated.slice()) one_by_one.push(token);
    ASSERT_EQ(out.size(), one_by_one.size()) << row.text;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].partner, one_by_one[i].partner) << row.before << " | " << row.text << " at token " << i;
    }
    while (!out.balanced()) out.close();
    EXPECT_TRUE(partners_pair_up(out)) << row.before << " | " << row.text;
  }
}

// What other templates make goes into a stream of its own, which a
// placeholder then takes wherever it stands.
TEST(TemplateTest, AStreamOfInstantiationsIsBoundAsAnyTokens) {
  const TokenStream input = input_tokens("Meters");
  Context context(test_arena());
  const Template& kInner = lexed("( $Name )");
  const Template& kOuter = lexed("{ $Body , $Body }");
  TokenStream body(test_arena());
  kInner.instantiate_into(context, body, {{"Name", input}});
  TokenStream out(test_arena());
  kOuter.instantiate_into(context, out, {{"Body", body}});
  EXPECT_FALSE(context.failed()) << context.message();
  EXPECT_TRUE(same_tokens(out, expected_tokens("{ ( «Meters» ) , ( «Meters» ) }", input)));
  EXPECT_TRUE(partners_pair_up(out));
}

// A test's writer: it writes `tokens`, `times` times over, each time
// through `row` when there is one, with `$Group` bound to them.
struct Written : TokenWriter {
  Written(TokenSlice tokens, int times, const Template* row)
      : TokenWriter{write_written}, tokens(tokens), times(times), row(row) {}

  static void write_written(Context& context, TokenStream& out, const TokenWriter& self) {
    const Written& written = static_cast<const Written&>(self);
    for (int i = 0; i < written.times; ++i) {
      if (written.row == nullptr) {
        out.append(written.tokens);
      } else {
        written.row->instantiate_into(context, out, {{"Group", written.tokens}});
      }
    }
  }

  TokenSlice tokens;
  int times;
  const Template* row;
};

// A writer bound to a placeholder writes its tokens straight into the
// output, and they come out as the same tokens made apart and bound would:
// in groups of the text that open before it and close after it, after what
// the stream held, as rows of another template instantiated in the middle
// of this one, and so many that the stream grows while they are written.
TEST(TemplateTest, AWriterBoundWritesAsTheTokensItWritesBoundWould) {
  const TokenStream input = input_tokens("Meters ( z , [ w ] )");
  const TokenSlice name = input.slice(0, 1);
  const TokenSlice group = input.slice(1, 7);
  const Template& kRow = lexed("{ $Group } ,");
  struct WriterCase {
    const char* before;  // as for `stream_before`
    Text text;
    Written written;
  };
  const WriterCase cases[] = {
      {"", "$Rows $Name", {group, 1, nullptr}},
      {"", "$Name $Rows", {TokenSlice(), 1, nullptr}},
      {"x(", "fn f() { $Rows } ( $Name )", {group, 3, nullptr}},
      {"{[", "( [ $Rows ] $Name ) $Rows", {name, 2, nullptr}},
      {"x", "match x { $Rows _ => ( $Name ) }", {group, 1000, nullptr}},
      {"", "[ $Rows ] $Name", {group, 2, &kRow}},
      {"(x", "match x { ( $Name ) $Rows ( ) } $Name", {group, 1000, &kRow}},
  };
  for (const WriterCase& row : cases) {
    Context context(test_arena());
    const Template& tmpl = lexed(row.text);
    TokenStream written(test_arena());
    Written::write_written(context, written, row.written);
    TokenStream bound = stream_before(row.before);
    tmpl.instantiate_into(context, bound, {{"Name", name}, {"Rows", written}});
    TokenStream out = stream_before(row.before);
    tmpl.instantiate_into(context, out, {{"Name", name}, {"Rows", {}, &row.written}});
    ASSERT_FALSE(context.failed()) << row.text << ": " << context.message();
    EXPECT_EQ(testing::dump(out), testing::dump(bound)) << row.before << " | " << row.text;
    ASSERT_EQ(out.size(), bound.size()) << row.text;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].partner, bound[i].partner) << row.before << " | " << row.text << " at token " << i;
    }
    while (!out.balanced()) out.close();
    EXPECT_TRUE(partners_pair_up(out)) << row.before << " | " << row.text;
  }
  // A writer that fails ends the instantiation there, with its own fault.
  const Template& kFaultyRow = lexed("{ $Group } $Missing");
  const Written faulty{group, 2, &kFaultyRow};
  Context context(test_arena());
  TokenStream out(test_arena());
  lexed("a { $Rows } b").instantiate_into(context, out, {{"Rows", {}, &faulty}});
  EXPECT_EQ(context.message(), "the template `{ $Group } $Missing` has no binding for `$Missing`");
  EXPECT_EQ(testing::rust_text(out), "a { { ( z , [ w ] ) }");
}

// Every instantiation copies the same ready tokens: each spells what an
// instantiation in an expansion of its own spells, whatever its bindings,
// its span and the stream it goes into, and whatever came before it.
TEST(TemplateTest, EveryInstantiationOfATextInAnExpansionSpellsAsTheFirst) {
  const TokenStream input = input_tokens("Meters f64 [u8; 2] (a, (b))");
  const Template& kShape = lexed("fn $Method(self) -> Self { $Name(<$Inner>::$Method(self.0)) } [$Name]");
  struct Instance {
    TokenSlice method;
    TokenSlice inner;
    Span span;
  };
  const Instance instances[] = {
      {input.slice(0, 1), input.slice(1, 1), Span::call_site()},
      {input.slice(1, 1), input.slice(2, 5), Span::call_site()},
      {input.slice(0, 1), input.slice(7, 7), Span::of_input(3)},
      {input.slice(1, 1), input.slice(2, 5), Span::call_site()},
  };
  Context shared(test_arena());
  TokenStream together(test_arena());
  TokenStream expected(test_arena());
  for (const Instance& instance : instances) {
    const Binding bindings[] = {{"Method", instance.method}, {"Name", input.slice(0, 1)}, {"Inner", instance.inner}};
    kShape.instantiate_spanned_into(shared, together, instance.span, bindings);
    Context alone(test_arena());
    kShape.instantiate_spanned_into(alone, expected, instance.span, bindings);
    EXPECT_FALSE(alone.failed()) << alone.message();
  }
  EXPECT_FALSE(shared.failed()) << shared.message();
  EXPECT_TRUE(same_tokens(together, expected));
  EXPECT_TRUE(partners_pair_up(together));
  // A binding that lacks is told at every instantiation, not only the first.
  for (int i = 0; i < 2; ++i) {
    kShape.instantiate_into(shared, together, {{"Method", input.slice(0, 1)}, {"Name", input.slice(0, 1)}});
  }
  EXPECT_EQ(
      shared.message(),
      "the template `fn $Method(self) -> Self { $Name(<$Inner>::$Method(self.0)) ...` has no binding for `$Inner`");
}

TEST(TemplateTest, ASpannedInstantiationGivesTheSpelledTokensTheSpanAndKeepsTheBoundOnes) {
  const TokenStream input = input_tokens("Meters");
  Context context(test_arena());
  const Template& tmpl = lexed("a::b! { [ $Name ] }");
  TokenStream out(test_arena());
  out.push_ident("before");
  tmpl.instantiate_spanned_into(context, out, Span::of_input(7), {{"Name", input}});
  lexed("c").instantiate_spanned_into(context, out, Span::of_input(8));
  EXPECT_FALSE(context.failed()) << context.message();
  TokenStream expected(test_arena());
  expected.push_ident("before");
  const TokenStream unspanned = expected_tokens("a::b! { [ «Meters» ] }", input);
  for (const Token& token : unspanned.slice()) {
    Token spanned = token;
    if (token.span.is_call_site()) spanned.span = Span::of_input(7);
    expected.push(spanned);
  }
  expected.push_ident("c", Span::of_input(8));
  EXPECT_TRUE(same_tokens(out, expected));
  EXPECT_TRUE(partners_pair_up(out));
}

// The core's constants spell their texts from their tables, with the
// call-site span or the span given.
TEST(TemplateTest, AConstantSpellsItsTextFromItsTable) {
  static constexpr auto kSpelled = ZORV_TEMPLATE(float_decoded, "(u64, i16, i8)");
  const TokenStream expected = expected_tokens("(u64, i16, i8)", TokenSlice());
  EXPECT_TRUE(same_tokens(spelled(kSpelled), expected));
  static constexpr auto kWithPlaceholders =
      ZORV_TEMPLATE(newtype_from_primitive_impl, "impl $Path::FromPrimitive for $Name { $Methods }");
  const TokenStream input = input_tokens("zorv Meters fn");
  Context context(test_arena());
  TokenStream out(test_arena());
  kWithPlaceholders.instantiate_spanned_into(
      context, out, Span::of_input(7),
      {{"Path", input.slice(0, 1)}, {"Name", input.slice(1, 1)}, {"Methods", input.slice(2, 1)}});
  EXPECT_FALSE(context.failed()) << context.message();
  TokenStream expected_spanned(test_arena());
  for (const Token& token : expected_tokens("impl «zorv»::FromPrimitive for «Meters» { «fn» }", input).slice()) {
    Token spanned = token;
    if (token.span.is_call_site()) spanned.span = Span::of_input(7);
    expected_spanned.push(spanned);
  }
  EXPECT_TRUE(same_tokens(out, expected_spanned));
  EXPECT_TRUE(partners_pair_up(out));
}

// Templates are lexed apart from Rust source; whatever they take, they must
// lex as the tools' lexer does, which lexes as the host does.
TEST(TemplateTest, ATemplateLexesItsTextAsTheToolsLexerDoes) {
  const char* texts[] = {
      "<<= >>= ... ..= :: -> => == != <= >= && || += -= *= /= %= ^= &= |= << >> ..",
      "<<<== >>>= .... ::: ->> =>= !== &&& ||| -> > = < ! # % & * + , - . / : ; < = > ? @ ^ | ~",
      "<f64 as Path::Float>::method(self.0, a.0.b) -> Self",
      "0..1 0..=2 x[1..] 0...",
      "(([[{{(([[{{(([[ x ]]))}}]]))}}]]))",
      "fn f<'a, 'b: 'a>(x: &'a u8) -> &'static str",
      "#[allow(clippy::useless_attribute)] const _: () = { x };",
      "match *self { A => 0, B => 42 }\n\t\r [x; 3] |x| x as u64",
      "a/b a/ /b",
      "x=>y;&&!-~",
  };
  for (const char* text : texts) {
    EXPECT_TRUE(same_tokens(spelled(lexed(testing::text_of(text))), expected_tokens(text, TokenSlice()))) << text;
  }
}

// The lexer's classes of characters say of every byte what the token
// model does: which are blanks, delimiters and puncts.
TEST(TemplateTest, EveryByteHasTheClassTheTokenModelGivesIt) {
  for (int c = 0; c < 256; ++c) {
    const char character = static_cast<char>(c);
    char expected = 'x';
    if (is_blank(character)) {
      expected = ' ';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      expected = 'a';
    } else if (c >= '0' && c <= '9') {
      expected = '0';
    } else if (delimiter_opened_by(character) != Delimiter::None || delimiter_closed_by(character) != Delimiter::None ||
               c == '\'' || c == '$') {
      expected = character;
    } else if (is_punct_character(character)) {
      expected = '+';
    }
    EXPECT_EQ(template_lexer::kClasses[c], expected) << "byte " << c;
  }
}

// The fault that `instantiate` records on a context of its own: its message,
// or nothing.
template <typename Instantiate>
std::string template_fault(const Instantiate& instantiate) {
  Context context(test_arena());
  TokenStream out(test_arena());
  instantiate(context, out);
  if (context.failure() != FailureKind::Fault && context.failed()) return "not a fault";
  return str(context.message());
}

// `text` instantiated with the given bindings.
template <std::size_t N>
std::string fault_of(Text text, const Binding (&bindings)[N]) {
  return template_fault(
      [&](Context& context, TokenStream& out) { lexed(text).instantiate_into(context, out, bindings); });
}
std::string fault_of(Text text) {
  return template_fault([&](Context& context, TokenStream& out) { lexed(text).instantiate_into(context, out); });
}

// Each fault of a text is found as it is lexed, where it starts, which a
// constant's text turns into a failed compile of the core. What templates
// do not take is what the host's lexer would read otherwise than the
// template's.
TEST(TemplateTest, ATextWithAFaultIsRefusedWhereTheFaultStarts) {
  struct FaultCase {
    const char* text;
    TemplateFault fault;
    std::size_t at;
  };
  const FaultCase cases[] = {
      {"fn f( {", TemplateFault::Unclosed, 7},
      {"f(\"x\")", TemplateFault::Character, 2},
      {"'x'", TemplateFault::CharacterLiteral, 0},
      {"'1", TemplateFault::CharacterLiteral, 0},
      {"' a", TemplateFault::CharacterLiteral, 0},
      {"r#type", TemplateFault::Prefixed, 0},
      {"x b'x'", TemplateFault::Prefixed, 2},
      {"c\"x\"", TemplateFault::Prefixed, 0},
      {"1#", TemplateFault::Prefixed, 0},
      {"$Name\"x\"", TemplateFault::Prefixed, 1},
      {"a 0u8", TemplateFault::NoDecimalInteger, 2},
      {"0x1F", TemplateFault::NoDecimalInteger, 0},
      {"x = 1.5", TemplateFault::Float, 4},
      {"x = 1.", TemplateFault::Float, 4},
      {"a // b", TemplateFault::Comment, 2},
      {"a /* b */", TemplateFault::Comment, 2},
      {"#!x", TemplateFault::ShebangLine, 0},
      {"a \\ b", TemplateFault::Character, 2},
      {"a ` b", TemplateFault::Character, 2},
      {"a \x01", TemplateFault::Character, 2},
      {"a \xc3\xa9", TemplateFault::Character, 2},
      {"a ) b", TemplateFault::UnexpectedClose, 2},
      {"( ]", TemplateFault::MismatchedClose, 2},
      {"{ ( } )", TemplateFault::MismatchedClose, 4},
      {"(([[{{(([[{{(([[{ x }]]))}}]]))}}]]))", TemplateFault::TooDeep, 16},
      {"[ $ ] ( $Name )", TemplateFault::NamelessDollar, 2},
      {"$Name $", TemplateFault::NamelessDollar, 6},
      {"$1", TemplateFault::NamelessDollar, 0},
      {"$A $B $C $D $E $F $G $H $I", TemplateFault::TooManyNames, 24},
  };
  for (const FaultCase& row : cases) {
    const TemplateLexing lexing = lex_template(testing::text_of(row.text));
    EXPECT_EQ(lexing.fault, row.fault) << row.text;
    EXPECT_EQ(lexing.fault_at, row.at) << row.text;
  }
  // What comes near a fault but is none: the same placeholder's name many
  // times, a field access and a range after an integer, a lifetime, groups
  // as deep as an instantiation holds.
  const char* sound[] = {"$A $B $C $D $E $F $G $H $A $H", "x.0.y 0..1 0..=2 1 .5", "&'a u8",
                         "(([[{{(([[{{(([[ x ]]))}}]]))}}]]))", "0 $ A"};
  for (const char* text : sound) EXPECT_EQ(lex_template(testing::text_of(text)).fault, TemplateFault::None) << text;
}

// Each fault of an instantiation is recorded with a message that names the
// template and what is wrong with it.
TEST(TemplateTest, AFaultyInstantiationIsRecordedOnTheContext) {
  const TokenStream input = input_tokens("Meters f64");
  const Token& name = input[0];
  const Token& inner = input[1];
  struct FaultCase {
    const char* what;
    std::string message;
    std::string recorded;
  };
  const FaultCase cases[] = {
      {"a long text, cut short",
       "the template `impl $Path::Float for $Name { fn x() -> Self { $Name(<$Inner...` has no binding for "
       "`$Path`",
       fault_of(R"(
           impl $Path::Float for $Name {
               fn x() -> Self { $Name(<$Inner as $Path::Float>::x()) }
           }
         )",
                {{"Name", name}, {"Inner", inner}})},
      {"a placeholder without a binding", "the template `[$Missing] :: $Name` has no binding for `$Missing`",
       fault_of("[$Missing] :: $Name", {{"Name", name}})},
      {"a misspelt binding", "the template `$Name: $Inner` has no binding for `$Inner`",
       fault_of("$Name: $Inner", {{"Name", name}, {"Iner", inner}})},
      {"a binding that no placeholder takes",
       "the template `$Name` is given a binding of `$Inner`, which no placeholder of it takes",
       fault_of("$Name", {{"Name", name}, {"Inner", inner}})},
      {"a binding given twice", "the template `$Name` is given a binding of `$Name`, which no placeholder of it takes",
       fault_of("$Name", {{"Name", name}, {"Name", inner}})},
      {"no binding at all", "the template `$Name` has no binding for `$Name`", fault_of("$Name")},
      {"as many names as an instantiation holds, one unbound",
       "the template `$A $B $C $D $E $F $G $H $A` has no binding for `$H`",
       fault_of("$A $B $C $D $E $F $G $H $A",
                {{"A", name}, {"B", name}, {"C", name}, {"D", name}, {"E", name}, {"F", name}, {"G", name}})},
  };
  for (const FaultCase& row : cases) EXPECT_EQ(row.recorded, row.message) << row.what;
}

// Only the first failure of an expansion counts: once its context has
// failed, an instantiation writes nothing and records nothing, not even a
// fault of its own.
TEST(TemplateTest, AnInstantiationAfterAFailureDoesNothing) {
  Context context(test_arena());
  context.refuse("the refusal");
  TokenStream out(test_arena());
  lexed("a ( $Missing )").instantiate_into(context, out);
  lexed("b").instantiate_into(context, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(context.failure(), FailureKind::Refusal);
  EXPECT_EQ(context.message(), "the refusal");
}

// Memory that runs out while a template is instantiated ends the expansion
// as out of memory, whatever allocation it hits, and nothing breaks.
TEST(TemplateTest, RunningOutOfMemoryFailsTheExpansion) {
  const TokenStream input = input_tokens("Meters f64");
  const TokenSlice name = input.slice(0, 1);
  const Template& kMethod = lexed("fn $Method(self) -> Self { $Name(<$Inner>::$Method(self.0)) }");
  for (std::size_t blocks = 0; blocks < 4; ++blocks) {
    testing::RationedAllocator rationed{blocks};
    Arena arena(rationed.allocator());
    Context context(arena);
    TokenStream methods(arena);
    for (int i = 0; i < 200; ++i) {
      kMethod.instantiate_into(context, methods, {{"Method", name}, {"Name", name}, {"Inner", input.slice(1, 1)}});
    }
    EXPECT_EQ(context.failure(), FailureKind::OutOfMemory) << blocks << " blocks";
    EXPECT_TRUE(context.message().empty()) << blocks << " blocks";
    EXPECT_TRUE(partners_pair_up(methods, false)) << blocks << " blocks";
  }
  // A text that memory refused room for writes nothing.
  for (const char* text : {"( )", "a [ b ]", "{ ( ) c }"}) {
    testing::RationedAllocator rationed{0};
    Arena arena(rationed.allocator());
    Context context(arena);
    TokenStream out(arena);
    lexed(testing::text_of(text)).instantiate_into(context, out);
    EXPECT_EQ(context.failure(), FailureKind::OutOfMemory) << text;
    EXPECT_TRUE(out.empty()) << text;
  }
}

struct Conversion {
  Text method;
  Text type;
};

constexpr Conversion kConversions[] = {{"from_i8", "i8"}, {"from_u8", "u8"}, {"from_i16", "i16"}};

// A table of rows is a loop that instantiates the template of each row into
// a stream of its own, which the template around the rows then takes.
TEST(TemplateTest, RowsAreInstantiatedInALoopAndBoundAsOneStream) {
  const TokenStream input = input_tokens("Meters f64");
  const TokenSlice name = input.slice(0, 1);
  const TokenSlice inner = input.slice(1, 1);
  const Template& kMethod = lexed("fn $Method(n: $Prim) -> $Name { $Name(<$Inner>::$Method(n)) }");
  const Template& kMarker = lexed("const $Method: () = ();");
  Context context(test_arena());
  TokenStream rows(test_arena());
  // The rows choose between two templates, and `$Name` and `$Inner` serve
  // only one of them; the second row names its bindings in another order.
  for (const Conversion& conversion : kConversions) {
    const Token method_name = Token::ident(conversion.method);
    const Token type = Token::ident(conversion.type);
    if (conversion.type == "u8") {
      kMethod.instantiate_into(context, rows,
                               {{"Prim", type}, {"Inner", inner}, {"Method", method_name}, {"Name", name}});
      kMarker.instantiate_into(context, rows, {{"Method", method_name}});
    } else {
      kMethod.instantiate_into(context, rows,
                               {{"Method", method_name}, {"Prim", type}, {"Name", name}, {"Inner", inner}});
    }
  }
  EXPECT_FALSE(context.failed()) << context.message();
  const char* expected =
      "fn from_i8(n: i8) -> «Meters» { «Meters»(<«f64»>::from_i8(n)) } "
      "fn from_u8(n: u8) -> «Meters» { «Meters»(<«f64»>::from_u8(n)) } "
      "const from_u8: () = (); "
      "fn from_i16(n: i16) -> «Meters» { «Meters»(<«f64»>::from_i16(n)) }";
  EXPECT_TRUE(same_tokens(rows, expected_tokens(expected, input)));
  EXPECT_TRUE(partners_pair_up(rows));
  TokenStream around(test_arena());
  lexed("{ $Rows }").instantiate_into(context, around, {{"Rows", rows}});
  EXPECT_FALSE(context.failed()) << context.message();
  EXPECT_EQ(around.size(), rows.size() + 2);
  EXPECT_TRUE(partners_pair_up(around));
}

// A binding is found by what its name spells, not by where the name is
// kept: rows that name their bindings with other texts of the same names,
// or with the same buffers rewritten, get the binding they name.
TEST(TemplateTest, RowsFindEachBindingByTheTextOfItsName) {
  const TokenStream input = input_tokens("Meters");
  const Template& kMethod = lexed("fn $Method(n: $Prim) -> $Name {}");
  std::string first = "Method";
  std::string second = "Prim";
  const std::string another_method = "Method";
  Context context(test_arena());
  TokenStream rows(test_arena());
  for (const Conversion& conversion : kConversions) {
    const Token method_name = Token::ident(conversion.method);
    const Token type = Token::ident(conversion.type);
    if (conversion.type == "u8") {
      // The buffers that named the method and the type now name them the other way round.
      first = "Prim";
      second = "Method";
      kMethod.instantiate_into(context, rows,
                               {{Text(first.data(), first.size()), type},
                                {Text(second.data(), second.size()), method_name},
                                {"Name", input}});
      first.assign("Method");
      second.assign("Prim");
    } else if (conversion.type == "i16") {
      kMethod.instantiate_into(context, rows,
                               {{Text(another_method.data(), another_method.size()), method_name},
                                {Text(second.data(), second.size()), type},
                                {"Name", input}});
    } else {
      kMethod.instantiate_into(context, rows,
                               {{Text(first.data(), first.size()), method_name},
                                {Text(second.data(), second.size()), type},
                                {"Name", input}});
    }
  }
  EXPECT_FALSE(context.failed()) << context.message();
  EXPECT_TRUE(same_tokens(rows, expected_tokens("fn from_i8(n: i8) -> «Meters» {} fn from_u8(n: u8) -> «Meters» {} "
                                                "fn from_i16(n: i16) -> «Meters» {}",
                                                input)));
}

// The faults of rows are those of the row's template, whichever row has one.
TEST(TemplateTest, AFaultyRowIsRecordedOnTheContext) {
  const TokenStream input = input_tokens("Meters f64");
  const Token& name = input[0];
  const Token& inner = input[1];
  const Template& kMethod = lexed("fn $Method() -> $Name {}");
  const Token method_name = Token::ident("zero");
  // Each row of the table instantiated as `write_row` does, until one fails.
  const auto rows_fault = [&](auto write_row) {
    return template_fault([&](Context& context, TokenStream& out) {
      for (const Conversion& conversion : kConversions) {
        if (context.failed()) break;
        write_row(context, out, conversion);
      }
    });
  };
  struct FaultCase {
    const char* what;
    std::string message;
    std::string recorded;
  };
  const FaultCase cases[] = {
      {"a binding that every row gives and no placeholder takes",
       "the template `fn $Method() -> $Name {}` is given a binding of `$Inner`, which no placeholder of it takes",
       rows_fault([&](Context& context, TokenStream& out, const Conversion&) {
         kMethod.instantiate_into(context, out, {{"Name", name}, {"Inner", inner}, {"Method", method_name}});
       })},
      {"a row that leaves a placeholder unbound",
       "the template `fn $Method() -> $Name {}` has no binding for `$Method`",
       rows_fault([&](Context& context, TokenStream& out, const Conversion&) {
         kMethod.instantiate_into(context, out, {{"Name", name}});
       })},
      {"a row binding that no placeholder takes",
       "the template `fn $Method() -> $Name {}` is given a binding of `$Inner`, which no placeholder of it takes",
       rows_fault([&](Context& context, TokenStream& out, const Conversion&) {
         kMethod.instantiate_into(context, out, {{"Name", name}, {"Method", method_name}, {"Inner", inner}});
       })},
      {"a row that binds a placeholder twice",
       "the template `fn $Method() -> $Name {}` is given a binding of `$Name`, which no placeholder of it takes",
       rows_fault([&](Context& context, TokenStream& out, const Conversion&) {
         kMethod.instantiate_into(context, out, {{"Name", name}, {"Method", method_name}, {"Name", inner}});
       })},
      {"a later row that misspells a binding", "the template `fn $Method() -> $Name {}` has no binding for `$Method`",
       rows_fault([&](Context& context, TokenStream& out, const Conversion& conversion) {
         kMethod.instantiate_into(
             context, out, {{"Name", name}, {conversion.type == "i16" ? Text("Mehtod") : Text("Method"), method_name}});
       })},
  };
  for (const FaultCase& row : cases) EXPECT_EQ(row.recorded, row.message) << row.what;
}

}  // namespace
}  // namespace zorv
