/*
 * Drives the expander through its C interface and checks what crosses it. Source text is lexed by
 * `input_tokens`, flattened by `records_of` into token records with a text buffer, and passed to
 * `expand_records`, whose result is read back as a status, records and text. A `ZORV_COPY` span is
 * an index into the input tokens, so the tests compare spans with positions counted by hand. The
 * derive and constant tables are read directly, with no expansion first.
 */
#include "abi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expand.h"
#include "testing/records.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expand_records;
using testing::input_tokens;
using testing::Records;
using testing::records_of;
using testing::Result;
using testing::text_of;

TEST(AbiTest, InputTokensComeBackAsCopiesAndWholeGroupsAsOneCopy) {
  // `pub` is token 3 and the type's opening parenthesis token 4. The type's nine tokens, 4 to 12,
  // come back as one copy of 4, with no copies for `u8` or the inner brackets.
  const TokenStream input = input_tokens("struct Meters(pub (u8, [u8; 2]));");
  const Result result = expand_records(Derive::Zero, records_of(input));
  ASSERT_EQ(result->status, ZORV_TOKENS) << text_of(*result);
  std::vector<std::uint32_t> copies;
  for (std::size_t i = 0; i < result->token_count; ++i) {
    const zorv_token& record = result->tokens[i];
    if (record.kind == ZORV_COPY) {
      copies.push_back(record.span);
    } else {
      EXPECT_EQ(record.span, ZORV_CALL_SITE) << "record " << i;
    }
  }
  // `Meters` (1) in the header and the constructor, and the tuple type group
  // (4) in both calls.
  EXPECT_EQ(copies, (std::vector<std::uint32_t>{1, 1, 4, 4}));
}

TEST(AbiTest, AnExplicitPathIsANewIdentifierWithTheLiteralsSpan) {
  // Counted from 0, the attribute's tokens are `#`, `[`, `zorv_traits`, `=` and the literal, hence
  // the span 4 below.
  const TokenStream input = input_tokens("#[zorv_traits = \"other\"] struct Meters(f64);");
  const Result result = expand_records(Derive::One, records_of(input));
  ASSERT_EQ(result->status, ZORV_TOKENS) << text_of(*result);
  int paths = 0;
  for (std::size_t i = 0; i < result->token_count; ++i) {
    const zorv_token& record = result->tokens[i];
    if (record.kind == ZORV_IDENT && std::string(result->text + record.text_offset, record.text_length) == "other") {
      EXPECT_EQ(record.span, 4u);
      ++paths;
    }
  }
  EXPECT_EQ(paths, 3);
}

TEST(AbiTest, RefusalsAndCompileErrorsComeBackAsTheirOwnStatus) {
  // A shape that the derive does not take gives a message as text and no records; input that does
  // not parse gives a normal token result whose code is a `compile_error!` call.
  const Result refused = expand_records(Derive::Zero, records_of(input_tokens("enum E { A }")));
  EXPECT_EQ(refused->status, ZORV_REFUSED);
  EXPECT_EQ(text_of(*refused), "This trait can only be derived for newtypes");
  EXPECT_EQ(refused->token_count, 0u);

  const Result unparsed = expand_records(Derive::Zero, records_of(input_tokens("struct 5;")));
  ASSERT_EQ(unparsed->status, ZORV_TOKENS);
  ASSERT_GT(unparsed->token_count, 7u);
  EXPECT_EQ(std::string(unparsed->text + unparsed->tokens[5].text_offset, unparsed->tokens[5].text_length),
            "compile_error");
}

TEST(AbiTest, AGroupSpannedAtAnInputClosingDelimiterIsSpelledNotCopied) {
  // Each message ends at the input's closing `}`, so the braces of its
  // `compile_error!` take that span; the bridge cannot copy a lone `}`.
  struct Case {
    const char* input;
    std::uint32_t closing;  // the index of the input's `}`
  };
  const Case cases[] = {
      {"enum E { A = }", 5},
      {"struct S { a: }", 5},
      {"struct S { pub }", 4},
  };
  for (const Case& c : cases) {
    const TokenStream input = input_tokens(c.input);
    // The indices in the table are counted by hand: in `enum E { A = }` the tokens run from `enum`
    // at 0 to `}` at 5. A wrong index would make the span check below look for another token.
    ASSERT_TRUE(input[c.closing].is_close(Delimiter::Brace)) << c.input;
    const Result result = expand_records(Derive::Zero, records_of(input));
    ASSERT_EQ(result->status, ZORV_TOKENS) << c.input;
    bool spelled = false;
    for (std::size_t i = 0; i < result->token_count; ++i) {
      const zorv_token& record = result->tokens[i];
      if (record.kind == ZORV_COPY) {
        EXPECT_FALSE(input[record.span].kind == TokenKind::Close) << c.input << ": record " << i;
      }
      spelled = spelled || (record.kind == ZORV_CLOSE && record.span == c.closing);
    }
    EXPECT_TRUE(spelled) << c.input;
  }
}

TEST(AbiTest, AGroupWhoseContentsChangedIsSpelledAroundCopiesOfWhatDidNot) {
  // The empty invisible group in the field type is left out of the inner
  // type, so the parentheses around it are no longer the input's group.
  struct Case {
    const char* input;
    std::size_t invisible;  // the index of the empty group's opening parenthesis
    std::vector<std::pair<std::uint8_t, std::uint32_t>> inner;  // kind and span of each record
  };
  // In the last row the tokens 3 to 10 are `((a), ())`. The group `(a)` at 4 is unchanged and
  // stays one copy, the comma at 7 is another, and the outer parentheses are spelled as an open
  // and a close that keep the spans 3 and 10.
  const Case cases[] = {
      {"struct S((()));", 4, {{ZORV_OPEN, 3}, {ZORV_CLOSE, 6}}},
      {"struct S((a, ()));", 6, {{ZORV_OPEN, 3}, {ZORV_COPY, 4}, {ZORV_COPY, 5}, {ZORV_CLOSE, 8}}},
      {"struct S(((a), ()));", 8, {{ZORV_OPEN, 3}, {ZORV_COPY, 4}, {ZORV_COPY, 7}, {ZORV_CLOSE, 10}}},
  };
  for (const Case& c : cases) {
    TokenStream input = input_tokens(c.input);
    Token* const tokens = testing::mutable_tokens(input);
    // Source text has no spelling for an invisible delimiter, so a lexed pair of parentheses is
    // turned into one. The group is empty, so its closing token is the next one, and both ends
    // change together to stay a matching pair.
    tokens[c.invisible].delimiter = tokens[c.invisible + 1].delimiter = Delimiter::None;
    const Result result = expand_records(Derive::Zero, records_of(input));
    ASSERT_EQ(result->status, ZORV_TOKENS) << c.input << ": " << text_of(*result);
    // `zero()` builds `S(<inner as ...>::zero())`: the inner type follows
    // the first `<` of the output.
    std::size_t at = 0;
    while (at < result->token_count && testing::record_text(*result, at) != "<") ++at;
    // The inner records lie at `at + 1` to `at + inner.size()`, so this bound covers the last
    // index read. It also fails when no `<` was found, as `at` then equals the record count.
    ASSERT_LT(at + c.inner.size(), result->token_count) << c.input;
    for (std::size_t k = 0; k < c.inner.size(); ++k) {
      EXPECT_EQ(result->tokens[at + 1 + k].kind, c.inner[k].first) << c.input << ": inner record " << k;
      EXPECT_EQ(result->tokens[at + 1 + k].span, c.inner[k].second) << c.input << ": inner record " << k;
    }
  }
}

TEST(AbiTest, MalformedRecordsAreReportedNotTrusted) {
  const Records good = records_of(input_tokens("struct S(u8);"));
  struct Case {
    const char* what;
    Records records;
  };
  std::vector<Case> cases;
  // Each case gets its own copy of the well-formed records and one change, so the status can be
  // put down to that change. The records are `struct` 0, `S` 1, `(` 2, `u8` 3, `)` 4 and `;` 5.
  auto with = [&](const char* what, auto change) {
    Case c{what, good};
    change(c.records);
    cases.push_back(std::move(c));
  };
  with("unknown kind", [](Records& r) { r.tokens[0].kind = 9; });
  with("text past the buffer", [](Records& r) { r.tokens[1].text_offset = 1000; });
  with("length past the buffer", [](Records& r) { r.tokens[1].text_length = 0xFFFFFFF0u; });
  with("empty identifier", [](Records& r) { r.tokens[0].text_length = 0; });
  with("unclosed group", [](Records& r) { r.tokens.erase(r.tokens.begin() + 4); });
  with("close without open", [](Records& r) { r.tokens.erase(r.tokens.begin() + 2); });
  with("mismatched delimiter", [](Records& r) { r.tokens[4].detail = ZORV_BRACE; });
  with("bad delimiter", [](Records& r) { r.tokens[2].detail = 7; });
  // Offset 0 keeps both characters within the buffer, so the length of the punctuation is what is
  // wrong and not its bounds.
  with("punct of two characters", [](Records& r) { r.tokens[5].text_length = 2; r.tokens[5].text_offset = 0; });
  with("letter as punct", [](Records& r) { r.tokens[0].kind = ZORV_PUNCT; r.tokens[0].text_length = 1; });
  for (const Case& c : cases) {
    const Result result = expand_records(Derive::Zero, c.records);
    EXPECT_EQ(result->status, ZORV_MALFORMED_INPUT) << c.what;
    EXPECT_NE(text_of(*result).find("malformed"), std::string::npos) << c.what;
  }
  const Result null_records = Result(zorv_expand(4, 0, nullptr, 3, nullptr, 0));
  EXPECT_EQ(null_records->status, ZORV_MALFORMED_INPUT);
}

std::string_view view_of(const char* text, std::size_t length) {
  return length == 0 ? std::string_view() : std::string_view(text, length);
}

TEST(AbiTest, TheDeriveTableComesThroughTheInterfaceAsTheCoreHasIt) {
  const std::uint32_t count = zorv_derive_count();
  ASSERT_EQ(count, derive_count());
  for (std::uint32_t number = 0; number < count; ++number) {
    const zorv_derive row = zorv_derive_at(number);
    const std::string_view name = view_of(row.name, row.name_length);
    EXPECT_EQ(name, testing::str(derive_name(static_cast<Derive>(number)))) << number;
    // `ZorvOps` alone reads no attribute.
    EXPECT_EQ(view_of(row.helper_attributes, row.helper_attributes_length), name == "ZorvOps" ? "" : "zorv_traits")
        << name;
  }
  // The first number past the table, the one after it and the largest 32-bit value: each gives a
  // row whose lengths are 0, which is how a caller can tell that there is no such derive.
  for (const std::uint32_t unknown : {count, count + 1, 0xFFFFFFFFu}) {
    const zorv_derive row = zorv_derive_at(unknown);
    EXPECT_EQ(row.name_length, 0u) << unknown;
    EXPECT_EQ(row.helper_attributes_length, 0u) << unknown;
  }
}

TEST(AbiTest, TheConstantsComeThroughTheInterfaceOnceEachByName) {
  std::size_t count = 0;
  const zorv_constant* constants = zorv_constants(&count);
  ASSERT_GT(count, 0u);
  EXPECT_EQ(zorv_constants(nullptr), constants);
  std::map<std::string_view, std::uint64_t> by_name;
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_TRUE(by_name.emplace(constants[i].name, constants[i].value).second) << constants[i].name;
  }
  // The expected values come from the header as compiled here, so a sample fails if the exported
  // number and the header's macro or layout differ.
  const std::pair<std::string_view, std::uint64_t> samples[] = {
      {"ZORV_TEXT", ZORV_TEXT},
      {"ZORV_NO_DELIMITER", ZORV_NO_DELIMITER},
      {"ZORV_CALL_SITE", ZORV_CALL_SITE},
      {"ZORV_SPELL_RUNS", ZORV_SPELL_RUNS},
      {"sizeof(zorv_token)", sizeof(zorv_token)},
      {"offsetof(zorv_token, span)", offsetof(zorv_token, span)},
      {"offsetof(zorv_result, owner)", offsetof(zorv_result, owner)},
  };
  for (const auto& [name, value] : samples) {
    // `operator[]` would insert 0 for a missing name, so its presence is asserted before the value
    // is read.
    ASSERT_EQ(by_name.count(name), 1u) << name;
    EXPECT_EQ(by_name[name], value) << name;
  }
}

}  // namespace
}  // namespace zorv
