/*
 * Turns token streams into the flat records of the C interface, passes them to the expansion, and
 * turns results into forms that tests can compare or print. The texts of a record list lie end to
 * end in one string, where each record finds its own by offset and length. Records that move to
 * another string therefore need new offsets, as in `unspelled`.
 */
#include "testing/records.h"

#include "abi_internal.h"
#include "syntax/lexer.h"

namespace zorv::testing {

Records records_of(TokenSlice stream) {
  Records records;
  for (const Token& token : stream) {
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
    // The offset is taken before the text is appended: `struct` and `S` get offsets 0 and 6 in
    // `structS`. The span keeps the zero it was initialized with.
    record.text_offset = static_cast<std::uint32_t>(records.text.size());
    record.text_length = static_cast<std::uint32_t>(token.text.size());
    records.text.append(token.text.data(), token.text.size());
    records.tokens.push_back(record);
  }
  return records;
}

Result expand_records(Derive derive, const Records& records, std::uint32_t options) {
  return Result(zorv_expand(static_cast<std::uint32_t>(derive), options, records.tokens.data(),
                            records.tokens.size(), records.text.data(), records.text.size()));
}

Result expand_records(Derive derive, const Records& records, std::uint32_t options, Allocator allocator) {
  return Result(zorv::expand_records(static_cast<std::uint32_t>(derive), options, records.tokens.data(),
                                     records.tokens.size(), Text(records.text.data(), records.text.size()),
                                     allocator));
}

Records unspelled(const zorv_result& result) {
  Records out;
  for (std::size_t i = 0; i < result.token_count; ++i) {
    const zorv_token& record = result.tokens[i];
    const std::string_view text = record_text(result, i);
    if (record.kind != ZORV_TEXT) {
      zorv_token copy = record;
      // Only the offset changes, since the text is copied whole to the end of the new string.
      copy.text_offset = static_cast<std::uint32_t>(out.text.size());
      out.text += text;
      out.tokens.push_back(copy);
      continue;
    }
    Arena arena;
    Context lexing(arena);
    const LexedSource lexed = lex(lexing, Text(text.data(), text.size()));
    if (lexing.failed()) {
      // A text that does not lex becomes a TEXT record holding the message. Every other record in
      // the output has another kind, so a comparison with plain token records fails and a listing
      // shows why.
      zorv_token failure{};
      failure.kind = ZORV_TEXT;
      failure.text_offset = static_cast<std::uint32_t>(out.text.size());
      out.text += "does not lex: ";
      out.text.append(lexing.message().data(), lexing.message().size());
      failure.text_length = static_cast<std::uint32_t>(out.text.size() - failure.text_offset);
      out.tokens.push_back(failure);
      continue;
    }
    Records spelled = records_of(lexed.tokens);
    for (zorv_token token : spelled.tokens) {
      token.span = ZORV_CALL_SITE;
      // The offsets count from the start of `spelled.text`, so they are shifted by the size of
      // `out.text` before that text is appended below. With 5 bytes already there, offsets 0 and 4
      // become 5 and 9.
      token.text_offset += static_cast<std::uint32_t>(out.text.size());
      out.tokens.push_back(token);
    }
    out.text += spelled.text;
  }
  return out;
}

std::string listing(const Records& records) {
  std::string lines;
  for (const zorv_token& record : records.tokens) {
    lines += std::to_string(record.kind) + ' ' + std::to_string(record.detail) + ' ' +
             (record.span == ZORV_CALL_SITE ? std::string("call-site") : std::to_string(record.span)) + ' ';
    lines.append(records.text, record.text_offset, record.text_length);
    lines += '\n';
  }
  return lines;
}

std::string text_of(const zorv_result& result) { return std::string(result.text, result.text_length); }

// The view points into the result and must not outlive it.
std::string_view record_text(const zorv_result& result, std::size_t index) {
  const zorv_token& record = result.tokens[index];
  return std::string_view(result.text + record.text_offset, record.text_length);
}

// Records go in as raw memory, offsets included, so results that lay out equal texts differently
// give different bytes, unlike in `same_records`.
std::string encoded(const zorv_result& result) {
  std::string bytes(reinterpret_cast<const char*>(&result.status), sizeof result.status);
  if (result.token_count > 0) {
    bytes.append(reinterpret_cast<const char*>(result.tokens), result.token_count * sizeof(zorv_token));
  }
  bytes += '|';
  bytes.append(result.text, result.text_length);
  return bytes;
}

bool same_records(const Records& a, const Records& b) {
  if (a.tokens.size() != b.tokens.size()) return false;
  for (std::size_t i = 0; i < a.tokens.size(); ++i) {
    const zorv_token& x = a.tokens[i];
    const zorv_token& y = b.tokens[i];
    // Texts are compared rather than offsets, because equal records may lie at different places in
    // their strings.
    if (x.kind != y.kind || x.detail != y.detail || x.span != y.span ||
        std::string_view(a.text).substr(x.text_offset, x.text_length) !=
            std::string_view(b.text).substr(y.text_offset, y.text_length)) {
      return false;
    }
  }
  return true;
}

}  // namespace zorv::testing
