#include "abi.h"

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "expand.h"
#include "syntax/message.h"
#include "syntax/short_text.h"
#include "text_runs.h"

namespace zorv {
namespace {

struct OwnedResult {
  zorv_result view{};
  // Allocated without being cleared: encoding writes every field of each.
  std::unique_ptr<zorv_token[]> tokens;
  std::size_t token_count = 0;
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
  result->view.tokens = result->tokens.get();
  result->view.token_count = result->token_count;
  result->view.text = result->text.data();
  result->view.text_length = result->text.size();
  result->view.owner = result;
  return &result->view;
}

// The result of a call in which the core failed, saying `how` when it can.
const zorv_result* internal_failure(std::string_view how) noexcept {
  try {
    auto result = std::make_unique<OwnedResult>();
    result->text = "zorv-derive failed internally";
    if (!how.empty()) result->text.append(": ").append(how);
    return finish(std::move(result), ZORV_INTERNAL_FAILURE);
  } catch (...) {
    return &kOutOfMemoryResult;
  }
}

Delimiter delimiter_of(std::uint8_t detail) { return static_cast<Delimiter>(detail); }

// What is wrong with the record at `index`, as the message of a malformed
// input says it.
std::string record_fault(std::size_t index, std::string_view fault) {
  return build_message({"token ", std::to_string(index), fault});
}

// Rebuilds the input stream, or says what is wrong with the records.
std::string decode(const zorv_token* records, std::size_t count, std::string_view text, TokenStream& out) {
  if (count >= ZORV_CALL_SITE || text.size() >= ZORV_CALL_SITE) return "too many tokens";
  if (count > 0 && records == nullptr) return "no token records";
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const zorv_token& record = records[i];
    if (record.text_offset > text.size() || record.text_length > text.size() - record.text_offset) {
      return record_fault(i, " has its text outside the text buffer");
    }
    const std::string_view token_text = text.substr(record.text_offset, record.text_length);
    const Span span = Span::of_input(static_cast<std::uint32_t>(i));
    switch (record.kind) {
      case ZORV_IDENT:
      case ZORV_LITERAL:
        if (token_text.empty()) return record_fault(i, " has no text");
        out.push(record.kind == ZORV_IDENT ? Token::ident(token_text, span) : Token::literal(token_text, span));
        break;
      case ZORV_PUNCT:
        if (token_text.size() != 1 || record.detail > ZORV_JOINT) {
          return record_fault(i, " is not a punctuation character");
        }
        out.push_punct(token_text[0], record.detail == ZORV_JOINT ? Spacing::Joint : Spacing::Alone, span);
        if (out.tokens().back().text[0] != token_text[0]) {
          return record_fault(i, " is not a punctuation character");
        }
        break;
      case ZORV_OPEN:
        if (record.detail > ZORV_NO_DELIMITER) return record_fault(i, " has no valid delimiter");
        out.open(delimiter_of(record.detail), span);
        break;
      case ZORV_CLOSE:
        if (out.balanced() || record.detail > ZORV_NO_DELIMITER ||
            out[out.innermost_open()].delimiter != delimiter_of(record.detail)) {
          return record_fault(i, " closes no group it matches");
        }
        out.close(span);
        break;
      default:
        return record_fault(i, " has an unknown kind");
    }
  }
  if (!out.balanced()) return "a group is not closed";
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
// stream's do. The same pass sums the lengths of the texts, so that the
// output, larger than the processor's nearest cache, is read once less.
struct InputRuns {
  std::unique_ptr<std::uint32_t[]> runs;  // one per output token, each one set
  std::size_t text_size = 0;
};

InputRuns input_runs(const TokenStream& output, const TokenStream& input) {
  const std::size_t output_size = output.size();
  const std::size_t input_size = input.size();
  InputRuns result;
  result.runs.reset(new std::uint32_t[output_size]);
  std::uint32_t* const runs = result.runs.get();
  for (std::size_t i = output_size; i-- > 0;) {
    const Token& token = output[i];
    result.text_size += token.text.size();
    runs[i] = 0;
    if (token.span.is_call_site() || token.span.input_index() >= input_size ||
        !same_content(token, input[token.span.input_index()])) {
      continue;
    }
    runs[i] = 1;
    // An input index is below the input's size, which is below the call
    // site's value, so the index after it is another input index.
    if (i + 1 < output_size && runs[i + 1] > 0 &&
        output[i + 1].span == Span::of_input(token.span.input_index() + 1)) {
      runs[i] += runs[i + 1];
    }
  }
  return result;
}

// The number of output tokens, from `token` on, that are the input token
// tree at the index of its span, or 0 when they are not; `run` is the
// token's entry of `input_runs`. A closing delimiter is no
// token tree of its own: one that takes an input group's closing span (as
// the braces of a `compile_error!` at the end of a group do) is spelled.
std::size_t copied_tree_length(const Token& token, std::uint32_t run, const TokenStream& input) {
  if (token.kind == TokenKind::Close || run == 0) return 0;
  const std::size_t source = token.span.input_index();
  const std::size_t length =
      token.kind == TokenKind::Open ? input[source].partner - source + 1 : std::size_t{1};
  return run >= length ? length : 0;
}

// The token model numbers its kinds, spacings and delimiters as the records do.
static_assert(static_cast<int>(TokenKind::Ident) == ZORV_IDENT &&
              static_cast<int>(TokenKind::Punct) == ZORV_PUNCT && static_cast<int>(TokenKind::Literal) == ZORV_LITERAL &&
              static_cast<int>(TokenKind::Open) == ZORV_OPEN && static_cast<int>(TokenKind::Close) == ZORV_CLOSE);
static_assert(static_cast<int>(Spacing::Alone) == ZORV_ALONE && static_cast<int>(Spacing::Joint) == ZORV_JOINT);
static_assert(static_cast<int>(Delimiter::Parenthesis) == ZORV_PARENTHESIS &&
              static_cast<int>(Delimiter::Brace) == ZORV_BRACE && static_cast<int>(Delimiter::Bracket) == ZORV_BRACKET &&
              static_cast<int>(Delimiter::None) == ZORV_NO_DELIMITER);

// Thrown when the output's texts would not fit the records' 32-bit offsets;
// `zorv_expand` reports it as an internal failure.
struct OutputTextTooLong {};

std::uint8_t record_detail(const Token& token) {
  if (token.kind == TokenKind::Punct) return static_cast<std::uint8_t>(token.spacing);
  if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
    return static_cast<std::uint8_t>(token.delimiter);
  }
  return 0;
}

void encode(const TokenStream& output, const TokenStream& input, OwnedResult& result) {
  const std::size_t output_size = output.size();
  const InputRuns runs = input_runs(output, input);
  // Every output token makes at most one record and copies at most its own
  // text, so both buffers are sized once for all of them.
  result.text.resize(runs.text_size);
  if (output_size > 0) result.tokens.reset(new zorv_token[output_size]);
  char* const text = result.text.data();
  zorv_token* record = result.tokens.get();
  std::size_t text_size = 0;
  for (std::size_t i = 0; i < output_size; ++record) {
    const Token& token = output[i];
    // Each field is stored on its own: a record put together apart and then
    // copied would be read back before its parts were written.
    record->reserved = 0;
    record->span = token.span.is_call_site() ? ZORV_CALL_SITE : token.span.input_index();
    if (const std::size_t copied = copied_tree_length(token, runs.runs[i], input)) {
      record->kind = ZORV_COPY;
      record->detail = 0;
      record->text_offset = 0;
      record->text_length = 0;
      i += copied;
      continue;
    }
    record->kind = static_cast<std::uint8_t>(token.kind);
    record->detail = record_detail(token);
    if (text_size + token.text.size() >= ZORV_CALL_SITE) throw OutputTextTooLong{};
    record->text_offset = static_cast<std::uint32_t>(text_size);
    record->text_length = static_cast<std::uint32_t>(token.text.size());
    copy_short_text(token.text, text + text_size);
    text_size += token.text.size();
    ++i;
  }
  result.token_count = static_cast<std::size_t>(record - result.tokens.get());
  result.text.resize(text_size);
}

const zorv_result* expand_records(std::uint32_t derive, std::uint32_t options, const zorv_token* records,
                                  std::size_t count, std::string_view text) {
  auto result = std::make_unique<OwnedResult>();
  TokenStream input;
  std::string malformed = decode(records, count, text, input);
  if (!malformed.empty()) {
    result->text = build_message({"zorv-derive received a malformed token stream: ", malformed});
    return finish(std::move(result), ZORV_MALFORMED_INPUT);
  }
  Expansion expansion = expand(static_cast<Derive>(derive), input);
  if (expansion.refused()) {
    result->text = std::move(expansion.refusal);
    return finish(std::move(result), ZORV_REFUSED);
  }
  encode(expansion.tokens, input, *result);
  if (options & ZORV_SPELL_RUNS) {
    result->token_count = spell_call_site_runs(result->tokens.get(), result->token_count, result->text);
  }
  return finish(std::move(result), ZORV_TOKENS);
}

constexpr zorv_constant kConstants[] = {
    {"ZORV_IDENT", ZORV_IDENT},
    {"ZORV_PUNCT", ZORV_PUNCT},
    {"ZORV_LITERAL", ZORV_LITERAL},
    {"ZORV_OPEN", ZORV_OPEN},
    {"ZORV_CLOSE", ZORV_CLOSE},
    {"ZORV_COPY", ZORV_COPY},
    {"ZORV_TEXT", ZORV_TEXT},
    {"ZORV_PARENTHESIS", ZORV_PARENTHESIS},
    {"ZORV_BRACE", ZORV_BRACE},
    {"ZORV_BRACKET", ZORV_BRACKET},
    {"ZORV_NO_DELIMITER", ZORV_NO_DELIMITER},
    {"ZORV_ALONE", ZORV_ALONE},
    {"ZORV_JOINT", ZORV_JOINT},
    {"ZORV_CALL_SITE", ZORV_CALL_SITE},
    {"ZORV_TOKENS", ZORV_TOKENS},
    {"ZORV_REFUSED", ZORV_REFUSED},
    {"ZORV_MALFORMED_INPUT", ZORV_MALFORMED_INPUT},
    {"ZORV_INTERNAL_FAILURE", ZORV_INTERNAL_FAILURE},
    {"ZORV_SPELL_RUNS", ZORV_SPELL_RUNS},
    {"sizeof(zorv_token)", sizeof(zorv_token)},
    {"alignof(zorv_token)", alignof(zorv_token)},
    {"offsetof(zorv_token, kind)", offsetof(zorv_token, kind)},
    {"offsetof(zorv_token, detail)", offsetof(zorv_token, detail)},
    {"offsetof(zorv_token, reserved)", offsetof(zorv_token, reserved)},
    {"offsetof(zorv_token, span)", offsetof(zorv_token, span)},
    {"offsetof(zorv_token, text_offset)", offsetof(zorv_token, text_offset)},
    {"offsetof(zorv_token, text_length)", offsetof(zorv_token, text_length)},
    {"sizeof(zorv_result)", sizeof(zorv_result)},
    {"alignof(zorv_result)", alignof(zorv_result)},
    {"offsetof(zorv_result, status)", offsetof(zorv_result, status)},
    {"offsetof(zorv_result, tokens)", offsetof(zorv_result, tokens)},
    {"offsetof(zorv_result, token_count)", offsetof(zorv_result, token_count)},
    {"offsetof(zorv_result, text)", offsetof(zorv_result, text)},
    {"offsetof(zorv_result, text_length)", offsetof(zorv_result, text_length)},
    {"offsetof(zorv_result, owner)", offsetof(zorv_result, owner)},
    {"sizeof(zorv_derive)", sizeof(zorv_derive)},
    {"alignof(zorv_derive)", alignof(zorv_derive)},
    {"offsetof(zorv_derive, name)", offsetof(zorv_derive, name)},
    {"offsetof(zorv_derive, name_length)", offsetof(zorv_derive, name_length)},
    {"offsetof(zorv_derive, helper_attributes)", offsetof(zorv_derive, helper_attributes)},
    {"offsetof(zorv_derive, helper_attributes_length)", offsetof(zorv_derive, helper_attributes_length)},
    {"sizeof(zorv_constant)", sizeof(zorv_constant)},
    {"alignof(zorv_constant)", alignof(zorv_constant)},
    {"offsetof(zorv_constant, name)", offsetof(zorv_constant, name)},
    {"offsetof(zorv_constant, value)", offsetof(zorv_constant, value)},
};

}  // namespace
}  // namespace zorv

extern "C" const zorv_result* zorv_expand(uint32_t derive, uint32_t options, const zorv_token* tokens,
                                          size_t token_count, const char* text, size_t text_length) {
  try {
    const std::string_view text_view = text == nullptr ? std::string_view() : std::string_view(text, text_length);
    return zorv::expand_records(derive, options, tokens, token_count, text_view);
  } catch (const std::bad_alloc&) {
    return &zorv::kOutOfMemoryResult;
  } catch (const std::logic_error& fault) {
    // A fault of the core's own, as a template's (`TemplateError`).
    return zorv::internal_failure(fault.what());
  } catch (...) {
    return zorv::internal_failure({});
  }
}

extern "C" void zorv_free(const zorv_result* result) {
  if (result == nullptr || result->owner == nullptr) return;
  delete static_cast<zorv::OwnedResult*>(result->owner);
}

extern "C" uint32_t zorv_derive_count(void) { return zorv::derive_count(); }

extern "C" zorv_derive zorv_derive_at(uint32_t derive) {
  const auto number = static_cast<zorv::Derive>(derive);
  const std::string_view name = zorv::derive_name(number);
  const std::string_view helper_attributes = zorv::derive_helper_attributes(number);
  return zorv_derive{name.data(), name.size(), helper_attributes.data(), helper_attributes.size()};
}

extern "C" const zorv_constant* zorv_constants(size_t* count) {
  if (count != nullptr) *count = std::size(zorv::kConstants);
  return zorv::kConstants;
}
