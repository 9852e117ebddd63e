/*
 * Checks that spelling runs as text changes how an output is encoded but not which tokens it
 * stands for. Two tests expand real inputs with and without `ZORV_SPELL_RUNS`, one comparing the
 * listings and the other the record counts. The last works on tokens made by hand: `output_tokens`
 * lexes a text and assigns spans, a case may then edit single tokens by index, and `spelled_form`
 * encodes them and renders the records as one line, so that the places where runs start and stop
 * show in a string comparison.
 */
#include "text_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "abi_internal.h"
#include "syntax/context.h"
#include "syntax/lexer.h"
#include "syntax/small_types.h"
#include "testing/records.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expand_records;
using testing::listing;
using testing::Records;
using testing::records_of;
using testing::unspelled;

// Newtypes, enums, explicit paths, doc comments, lifetimes in the inner type
// and inputs that do not parse, whose compile errors carry input spans.
constexpr const char* kInputs[] = {
    "struct Meters(f64);",
    "pub struct Count(pub u32);",
    "#[zorv_traits = \"other\"] struct Id(u64);",
    "/// A documented newtype.\nstruct Documented(#[doc = \"inner\"] i8);",
    "struct Wide(core::num::Wrapping<some::deep::Path<u64>>);",
    "struct Borrowed(&'static str);",
    "enum Color { Red, Green = 5, Blue }",
    "#[repr(u8)] enum Small { A = 1 << 2, B = { 3 } }",
    "enum Empty {}",
    "union U { a: u8, b: i8 }",
    "enum E { A = }",
    "struct Meters(f64) extra",
};

// Both expansions go through `unspelled` before they are listed, so a difference in kind, text or
// spacing that the listing shows points at the spelling. Expansions whose status is not
// `ZORV_TOKENS` are compared by status only.
TEST(TextRunsTest, EverySpelledOutputLexesBackIntoTheRecordsItReplaces) {
  std::size_t spelled_runs = 0;
  for (const char* input : kInputs) {
    const Records records = records_of(testing::input_tokens(input));
    for (std::uint32_t derive = 0; derive < 10; ++derive) {
      const auto plain = expand_records(static_cast<Derive>(derive), records);
      const auto spelled = expand_records(static_cast<Derive>(derive), records, ZORV_SPELL_RUNS);
      ASSERT_EQ(spelled->status, plain->status) << input << ", derive " << derive;
      if (plain->status != ZORV_TOKENS) continue;
      EXPECT_EQ(listing(unspelled(*spelled)), listing(unspelled(*plain))) << input << ", derive " << derive;
      for (std::size_t i = 0; i < spelled->token_count; ++i) spelled_runs += spelled->tokens[i].kind == ZORV_TEXT;
    }
  }
  // Without this bound the test would also pass if no run were ever spelled, since the two
  // expansions would then be the same.
  EXPECT_GT(spelled_runs, 100u);
}

// The spelled output has to take less than a third of the records: against 300 plain ones, at most
// 99.
TEST(TextRunsTest, MostOfAFloatExpansionCrossesAsText) {
  const Records meters = records_of(testing::input_tokens("struct Meters(f64);"));
  const auto plain = expand_records(Derive::Float, meters);
  const auto spelled = expand_records(Derive::Float, meters, ZORV_SPELL_RUNS);
  EXPECT_LT(spelled->token_count * 3, plain->token_count);
}

// Tokens as the core might give them for `rust_text`, every one at the call
// site but those whose text is in `from_input`, which take input spans.
std::vector<Token> output_tokens(std::string_view rust_text, std::vector<std::string_view> from_input = {}) {
  // This arena ends with the function, but the copied tokens view the caller's `rust_text`, not
  // the arena. That text must outlive the returned vector, which the string literals passed here
  // do.
  Arena arena;
  const testing::Lexed lexed = testing::lex_in(arena, Text(rust_text.data(), rust_text.size()));
  std::vector<Token> tokens(lexed.tokens.slice().begin(), lexed.tokens.slice().end());
  for (Token& token : tokens) {
    bool input = false;
    // The match is by text, so every token with a listed text becomes an input token: with
    // `Meters` listed, both its uses in `impl X for Meters { ... Meters }` do. To mark just one of
    // several equal tokens, a case sets the span by index afterwards.
    for (std::string_view name : from_input) input = input || testing::str(token.text) == name;
    token.span = input ? Span::of_input(0) : Span::call_site();
  }
  return tokens;
}

// The records of `tokens`, with their runs spelled, a TEXT record as «its
// text» and any other as its text, with `J` after a joint punct and `@` after
// a token of the input.
std::string spelled_form(const std::vector<Token>& tokens) {
  Arena arena;
  Context context(arena);
  const OutputRecords records = encode_output(context, TokenSlice(tokens.data(), tokens.size()), TokenSlice(), true);
  EXPECT_FALSE(context.failed()) << testing::str(context.message());
  std::string form;
  for (std::size_t i = 0; i < records.count; ++i) {
    // The records share one text buffer, and each finds its part by offset and length.
    const zorv_token& record = records.tokens[i];
    const std::string_view text(records.text.data() + record.text_offset, record.text_length);
    if (!form.empty()) form += ' ';
    if (record.kind == ZORV_TEXT) {
      form += "\u00ab" + std::string(text) + "\u00bb";
      continue;
    }
    // A delimiter's form comes from its record's `detail`, which indexes these arrays; the last
    // entry makes invisible delimiters show up in the expected strings.
    static constexpr std::string_view kOpening[] = {"(", "{", "[", "<none>"};
    static constexpr std::string_view kClosing[] = {")", "}", "]", "</none>"};
    switch (record.kind) {
      case ZORV_OPEN: form += kOpening[record.detail]; break;
      case ZORV_CLOSE: form += kClosing[record.detail]; break;
      default: form += text;
    }
    // `detail` means spacing only for a punct; for a delimiter it is the index used above, so the
    // kind is tested first.
    if (record.kind == ZORV_PUNCT && record.detail == ZORV_JOINT) form += 'J';
    if (record.span != ZORV_CALL_SITE) form += '@';
  }
  return form;
}

TEST(TextRunsTest, RunsStopWhereATextCouldNotSayTheSame) {
  struct Case {
    const char* what;
    std::vector<Token> tokens;
    std::string expected;
  };
  // The names `a` to `h` take indices 0 to 7, so the tokens under test start at index 8. Here 8
  // and 10 are the two parentheses, turned into an invisible group around `x`.
  std::vector<Token> invisible = output_tokens("a b c d e f g h ( x )");
  invisible[8].delimiter = Delimiter::None;
  invisible[10].delimiter = Delimiter::None;
  std::vector<Token> comment = output_tokens("a b c d e f g h / *");
  comment[8].spacing = Spacing::Joint;
  // Only the second `:` gets an input span. The first is joint to it and would be left at the end
  // of a run with nothing to join, so it has to stay a record too.
  std::vector<Token> input_punct = output_tokens("a b c d e f g h :: x");
  input_punct[9].span = Span::of_input(0);
  std::vector<Token> joined_twice = output_tokens("a b c d e f g h <<= x");
  joined_twice[10].span = Span::of_input(0);
  // The `(` itself could be spelled, but its partner at index 10 could not, so the run has to stop
  // before the group instead of inside it.
  std::vector<Token> input_close = output_tokens("a b c d e f g h ( x )");
  input_close[10].span = Span::of_input(0);
  // Nothing follows the `+`, so a text could not show that it is joint.
  std::vector<Token> joint_last = output_tokens("a b c d e f g h +");
  joint_last[8].spacing = Spacing::Joint;
  // Eight names are exactly `kShortestSpelledRun`, so they are spelled whatever comes next, while
  // the seven of the second case stay records. Inside the marks, the space at the end belongs to
  // the run: each token brings one, except an opening delimiter and a joint punct, as in `{Self (0
  // ) } `.
  const Case cases[] = {
      {"a run of call-site trees", output_tokens("fn zero() -> Self { Self(0) }"),
       "\u00abfn zero () -> Self {Self (0 ) } \u00bb"},
      {"a short run stays records", output_tokens("a b c d e f g"), "a b c d e f g"},
      {"a group without input tokens is spelled whole",
       output_tokens("impl X for Meters { a b c d e f g h }", {"Meters"}),
       "impl X for Meters@ \u00ab{a b c d e f g h } \u00bb"},
      {"an input token splits the groups around it",
       output_tokens("impl X for Meters { a b c d e f g h Meters }", {"Meters"}),
       "impl X for Meters@ { \u00aba b c d e f g h \u00bb Meters@ }"},
      {"joint puncts are spelled joined", output_tokens("a b c d e f g h :: x", {"x"}),
       "\u00aba b c d e f g h :: \u00bb x@"},
      {"a joint punct before an input punct stays a record", std::move(input_punct),
       "\u00aba b c d e f g h \u00bb :J :@ x"},
      {"puncts that join an input punct stay records", std::move(joined_twice),
       "\u00aba b c d e f g h \u00bb <J <J =@ x"},
      {"a group that an input token closes stays records", std::move(input_close),
       "\u00aba b c d e f g h \u00bb ( x )@"},
      {"a joint punct at the end stays a record", std::move(joint_last), "\u00aba b c d e f g h \u00bb +J"},
      {"the runs in groups around an input token are spelled",
       output_tokens("{ ( a b c d e f g h Meters ) i j k l m n o p } q r s t u v w x", {"Meters"}),
       "{ ( \u00aba b c d e f g h \u00bb Meters@ ) \u00abi j k l m n o p \u00bb } \u00abq r s t u v w x \u00bb"},
      {"a lifetime keeps its tick", output_tokens("a b c d e f g &'static str"),
       "\u00aba b c d e f g & 'static str \u00bb"},
      {"an invisible group stays records", std::move(invisible), "\u00aba b c d e f g h \u00bb <none> x </none>"},
      {"`/` never joins `*`", std::move(comment), "\u00aba b c d e f g h \u00bb /J *"},
  };
  for (const Case& c : cases) EXPECT_EQ(spelled_form(c.tokens), c.expected) << c.what;
}

}  // namespace
}  // namespace zorv
