#include "testing/records.h"

namespace zorv::testing {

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

Result expand_records(Derive derive, const Records& records) {
  return Result(zorv_expand(static_cast<std::uint32_t>(derive), records.tokens.data(), records.tokens.size(),
                            records.text.data(), records.text.size()));
}

std::string text_of(const zorv_result& result) { return std::string(result.text, result.text_length); }

std::string_view record_text(const zorv_result& result, std::size_t index) {
  const zorv_token& record = result.tokens[index];
  return std::string_view(result.text + record.text_offset, record.text_length);
}

std::string encoded(const zorv_result& result) {
  std::string bytes(reinterpret_cast<const char*>(&result.status), sizeof result.status);
  if (result.token_count > 0) {
    bytes.append(reinterpret_cast<const char*>(result.tokens), result.token_count * sizeof(zorv_token));
  }
  bytes += '|';
  bytes.append(result.text, result.text_length);
  return bytes;
}

}  // namespace zorv::testing
