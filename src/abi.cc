#include "abi.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "expand.h"

namespace zorv {
namespace {

struct OwnedResult {
  zorv_result view{};
  std::vector<zorv_token> tokens;
  std::string text;
};

// Returned when there is no memory left even for a result. It is constant,
// and zorv_free recognises it by its null owner.
constexpr std::string_view kOutOfMemory = "zorv-derive ran out of memory";
const zorv_result kOutOfMemoryResult = {ZORV_INTERNAL_FAILURE, nullptr, 0, kOutOfMemory.data(),
                                        kOutOfMemory.size(), nullptr};

const zorv_result* finish(std::unique_ptr<OwnedResult> owned, std::uint32_t status) {
  OwnedResult* result = owned.release();
  result->view.status = status;
  result->view.tokens = result->tokens.data();
  result->view.token_count = result->tokens.size();
  result->view.text = result->text.data();
  result->view.text_length = result->text.size();
  result->view.owner = result;
  return &result->view;
}

Delimiter delimiter_of(std::uint8_t detail) { return static_cast<Delimiter>(detail); }

// Rebuilds the input stream, or says what is wrong with the records.
std::string decode(const zorv_token* records, std::size_t count, std::string_view text, TokenStream& out) {
  if (count >= ZORV_CALL_SITE || text.size() >= ZORV_CALL_SITE) return "too many tokens";
  if (count > 0 && records == nullptr) return "no token records";
  out.reserve(count);
  std::vector<Delimiter> open;
  for (std::size_t i = 0; i < count; ++i) {
    const zorv_token& record = records[i];
    if (record.text_offset > text.size() || record.text_length > text.size() - record.text_offset) {
      return "token " + std::to_string(i) + " has its text outside the text buffer";
    }
    const std::string_view token_text = text.substr(record.text_offset, record.text_length);
    const Span span = Span::of_input(static_cast<std::uint32_t>(i));
    switch (record.kind) {
      case ZORV_IDENT:
      case ZORV_LITERAL:
        if (token_text.empty()) return "token " + std::to_string(i) + " has no text";
        out.push(record.kind == ZORV_IDENT ? Token::ident(token_text, span) : Token::literal(token_text, span));
        break;
      case ZORV_PUNCT:
        if (token_text.size() != 1 || record.detail > ZORV_JOINT) {
          return "token " + std::to_string(i) + " is not a punctuation character";
        }
        out.push_punct(token_text[0], record.detail == ZORV_JOINT ? Spacing::Joint : Spacing::Alone, span);
        if (out.tokens().back().text[0] != token_text[0]) {
          return "token " + std::to_string(i) + " is not a punctuation character";
        }
        break;
      case ZORV_OPEN:
        if (record.detail > ZORV_NO_DELIMITER) return "token " + std::to_string(i) + " has no valid delimiter";
        open.push_back(delimiter_of(record.detail));
        out.open(delimiter_of(record.detail), span);
        break;
      case ZORV_CLOSE:
        if (open.empty() || record.detail > ZORV_NO_DELIMITER || open.back() != delimiter_of(record.detail)) {
          return "token " + std::to_string(i) + " closes no group it matches";
        }
        open.pop_back();
        out.close(span);
        break;
      default:
        return "token " + std::to_string(i) + " has an unknown kind";
    }
  }
  if (!open.empty()) return "a group is not closed";
  return {};
}

bool same_content(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokenKind::Punct: return a.text == b.text && a.spacing == b.spacing;
    case TokenKind::Open:
    case TokenKind::Close: return a.delimiter == b.delimiter;
    default: return a.text == b.text;
  }
}

// For each output token, how many tokens from it on are, one by one, the
// input tokens at consecutive indices from its span. Counted from the end in
// one pass, so that finding the copied trees below stays linear however
// deeply the groups nest, also where a group's contents were changed. A
// run is shorter than the output, whose indices fit 32 bits as every
// stream's do.
std::vector<std::uint32_t> input_runs(const TokenStream& output, const TokenStream& input) {
  std::vector<std::uint32_t> runs(output.size(), 0);
  for (std::size_t i = output.size(); i-- > 0;) {
    const Token& token = output[i];
    if (token.span.is_call_site() || token.span.input_index() >= input.size() ||
        !same_content(token, input[token.span.input_index()])) {
      continue;
    }
    runs[i] = 1;
    // An input index is below the input's size, which is below the call
    // site's value, so the index after it is another input index.
    if (i + 1 < output.size() && runs[i + 1] > 0 &&
        output[i + 1].span == Span::of_input(token.span.input_index() + 1)) {
      runs[i] += runs[i + 1];
    }
  }
  return runs;
}

// The number of output tokens, from `at`, that are the input token tree at
// the index of their span, or 0 when they are not. A closing delimiter is no
// token tree of its own: one that takes an input group's closing span (as
// the braces of a `compile_error!` at the end of a group do) is spelled.
std::size_t copied_tree_length(const TokenStream& output, std::size_t at, const TokenStream& input,
                               const std::vector<std::uint32_t>& runs) {
  const Token& token = output[at];
  if (token.kind == TokenKind::Close || runs[at] == 0) return 0;
  const std::size_t source = token.span.input_index();
  const std::size_t length =
      token.kind == TokenKind::Open ? input[source].partner - source + 1 : std::size_t{1};
  return runs[at] >= length ? length : 0;
}

void encode(const TokenStream& output, const TokenStream& input, OwnedResult& result) {
  result.tokens.reserve(output.size());
  // The texts are copied into a buffer sized once for all of them, which
  // spares the capacity check and the call of appending each one.
  std::size_t text_capacity = 0;
  for (const Token& token : output.tokens()) text_capacity += token.text.size();
  result.text.resize(text_capacity);
  std::size_t text_size = 0;
  const std::vector<std::uint32_t> runs = input_runs(output, input);
  for (std::size_t i = 0; i < output.size();) {
    const Token& token = output[i];
    zorv_token record{};
    record.span = token.span.is_call_site() ? ZORV_CALL_SITE : token.span.input_index();
    if (const std::size_t copied = copied_tree_length(output, i, input, runs)) {
      record.kind = ZORV_COPY;
      result.tokens.push_back(record);
      i += copied;
      continue;
    }
    switch (token.kind) {
      case TokenKind::Ident: record.kind = ZORV_IDENT; break;
      case TokenKind::Punct:
        record.kind = ZORV_PUNCT;
        record.detail = token.spacing == Spacing::Joint ? ZORV_JOINT : ZORV_ALONE;
        break;
      case TokenKind::Literal: record.kind = ZORV_LITERAL; break;
      case TokenKind::Open:
        record.kind = ZORV_OPEN;
        record.detail = static_cast<std::uint8_t>(token.delimiter);
        break;
      case TokenKind::Close:
        record.kind = ZORV_CLOSE;
        record.detail = static_cast<std::uint8_t>(token.delimiter);
        break;
    }
    if (text_size + token.text.size() >= ZORV_CALL_SITE) throw std::length_error("output text");
    record.text_offset = static_cast<std::uint32_t>(text_size);
    record.text_length = static_cast<std::uint32_t>(token.text.size());
    text_size += token.text.copy(result.text.data() + text_size, token.text.size());
    result.tokens.push_back(record);
    ++i;
  }
  result.text.resize(text_size);
}

const zorv_result* expand_records(std::uint32_t derive, const zorv_token* records, std::size_t count,
                                  std::string_view text) {
  auto result = std::make_unique<OwnedResult>();
  TokenStream input;
  std::string malformed = decode(records, count, text, input);
  if (!malformed.empty()) {
    result->text = "zorv-derive received a malformed token stream: " + malformed;
    return finish(std::move(result), ZORV_MALFORMED_INPUT);
  }
  Expansion expansion = expand(static_cast<Derive>(derive), input);
  if (expansion.refusal) {
    result->text = std::move(*expansion.refusal);
    return finish(std::move(result), ZORV_REFUSED);
  }
  encode(expansion.tokens, input, *result);
  return finish(std::move(result), ZORV_TOKENS);
}

}  // namespace
}  // namespace zorv

extern "C" const zorv_result* zorv_expand(uint32_t derive, const zorv_token* tokens, size_t token_count,
                                          const char* text, size_t text_length) {
  try {
    const std::string_view text_view = text == nullptr ? std::string_view() : std::string_view(text, text_length);
    return zorv::expand_records(derive, tokens, token_count, text_view);
  } catch (const std::bad_alloc&) {
    return &zorv::kOutOfMemoryResult;
  } catch (...) {
    try {
      auto result = std::make_unique<zorv::OwnedResult>();
      result->text = "zorv-derive failed internally";
      return zorv::finish(std::move(result), ZORV_INTERNAL_FAILURE);
    } catch (...) {
      return &zorv::kOutOfMemoryResult;
    }
  }
}

extern "C" void zorv_free(const zorv_result* result) {
  if (result == nullptr || result->owner == nullptr) return;
  delete static_cast<zorv::OwnedResult*>(result->owner);
}
