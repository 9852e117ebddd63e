#include "abi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expand.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::input_tokens;

struct Records {
  std::vector<zorv_token> tokens;
  std::string text;
};

Records records_of(const TokenStream& stream) {
  Records records;
  for (const Token& token : stream.tokens()) {
    zorv_token record{};
    switch (token.kind) {
      case TokenKind::Ident: record.kind = ZORV_IDENT; break;
      case TokenKind::Punct:
        record.kind = ZORV_PUNCT;
        record.detail = token.spacing == Spacing::Joint ? ZORV_JOINT : ZORV_ALONE;
        break;
      case TokenKind::Literal: record.kind = ZORV_LITERAL; break;
      case TokenKind::Open: record.kind = ZORV_OPEN; break;
      case TokenKind::Close: record.kind = ZORV_CLOSE; break;
    }
    if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
      record.detail = static_cast<std::uint8_t>(token.delimiter);
    }
    record.text_offset = static_cast<std::uint32_t>(records.text.size());
    record.text_length = static_cast<std::uint32_t>(token.text.size());
    records.text += token.text;
    records.tokens.push_back(record);
  }
  return records;
}

struct ResultDeleter {
  void operator()(const zorv_result* result) const { zorv_free(result); }
};
using Result = std::unique_ptr<const zorv_result, ResultDeleter>;

Result expand_records(Derive derive, const Records& records) {
  return Result(zorv_expand(static_cast<std::uint32_t>(derive), records.tokens.data(), records.tokens.size(),
                            records.text.data(), records.text.size()));
}

std::string text_of(const zorv_result& result) { return std::string(result.text, result.text_length); }

TEST(AbiTest, InputTokensComeBackAsCopiesAndWholeGroupsAsOneCopy) {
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

TEST(AbiTest, MalformedRecordsAreReportedNotTrusted) {
  const Records good = records_of(input_tokens("struct S(u8);"));
  struct Case {
    const char* what;
    Records records;
  };
  std::vector<Case> cases;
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
  with("punct of two characters", [](Records& r) { r.tokens[5].text_length = 2; r.tokens[5].text_offset = 0; });
  with("letter as punct", [](Records& r) { r.tokens[0].kind = ZORV_PUNCT; r.tokens[0].text_length = 1; });
  for (const Case& c : cases) {
    const Result result = expand_records(Derive::Zero, c.records);
    EXPECT_EQ(result->status, ZORV_MALFORMED_INPUT) << c.what;
    EXPECT_NE(text_of(*result).find("malformed"), std::string::npos) << c.what;
  }
  const Result null_records = Result(zorv_expand(4, nullptr, 3, nullptr, 0));
  EXPECT_EQ(null_records->status, ZORV_MALFORMED_INPUT);
}

}  // namespace
}  // namespace zorv
