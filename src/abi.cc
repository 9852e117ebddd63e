#include "abi.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "abi_internal.h"
#include "expand.h"
#include "syntax/context.h"
#include "syntax/message.h"
#include "syntax/short_text.h"
#include "syntax/small_types.h"
#include "syntax/token.h"
#include "text_runs.h"

namespace zorv {
namespace {

// One call of the interface: its arena, which holds everything the call
// makes (the result's records and text too), and the result. It lives in
// memory of its own from the allocator, which `zorv_free` gives back.
struct Expansion {
  explicit Expansion(Allocator from) : allocator(from), arena(from) {}

  zorv_result result{};
  Allocator allocator;
  Arena arena;
};

// Returned when there is no memory left for a result. It is constant, and
// zorv_free recognises it by its null owner.
constexpr char kOutOfMemory[] = "zorv-derive ran out of memory";
constexpr zorv_result kOutOfMemoryResult = {ZORV_INTERNAL_FAILURE, nullptr, 0, kOutOfMemory, sizeof(kOutOfMemory) - 1,
                                            nullptr};

void release(Expansion* expansion) {
  const Allocator allocator = expansion->allocator;
  expansion->~Expansion();
  allocator.release(allocator.context, expansion);
}

Delimiter delimiter_of(std::uint8_t detail) { return static_cast<Delimiter>(detail); }

// What is wrong with the record at `index`, as the message of a malformed
// input says it.
Text record_fault(Arena& arena, std::size_t index, Text fault) {
  return build_message(arena, {"token ", decimal_text(arena, index), fault});
}

// Rebuilds the input stream, or says what is wrong with the records. Says
// nothing when there is no memory, which the arena then says.
Text decode(Arena& arena, const zorv_token* records, std::size_t count, Text text, TokenStream& out) {
  if (count >= ZORV_CALL_SITE || text.size() >= ZORV_CALL_SITE) return "too many tokens";
  if (count > 0 && records == nullptr) return "no token records";
  if (!out.reserve(count)) return Text();
  for (std::size_t i = 0; i < count; ++i) {
    const zorv_token& record = records[i];
    if (record.text_offset > text.size() || record.text_length > text.size() - record.text_offset) {
      return record_fault(arena, i, " has its text outside the text buffer");
    }
    const Text token_text = text.substr(record.text_offset, record.text_length);
    const Span span = Span::of_input(static_cast<std::uint32_t>(i));
    bool pushed = true;
    switch (record.kind) {
      case ZORV_IDENT:
      case ZORV_LITERAL:
        if (token_text.empty()) return record_fault(arena, i, " has no text");
        pushed = out.push(record.kind == ZORV_IDENT ? Token::ident(token_text, span)
                                                    : Token::literal(token_text, span));
        break;
      case ZORV_PUNCT:
        if (token_text.size() != 1 || record.detail > ZORV_JOINT || !is_punct_character(token_text[0])) {
          return record_fault(arena, i, " is not a punctuation character");
        }
        pushed = out.push_punct(token_text[0], record.detail == ZORV_JOINT ? Spacing::Joint : Spacing::Alone, span);
        break;
      case ZORV_OPEN:
        if (record.detail > ZORV_NO_DELIMITER) return record_fault(arena, i, " has no valid delimiter");
        pushed = out.open(delimiter_of(record.detail), span);
        break;
      case ZORV_CLOSE:
        if (out.balanced() || record.detail > ZORV_NO_DELIMITER ||
            out[out.innermost_open()].delimiter != delimiter_of(record.detail)) {
          return record_fault(arena, i, " closes no group it matches");
        }
        pushed = out.close(span);
        break;
      default:
        return record_fault(arena, i, " has an unknown kind");
    }
    if (!pushed) return Text();
  }
  if (!out.balanced()) return "a group is not closed";
  return Text();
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
// input tokens at consecutive indices from its span: its match with the
// input. Counted from the end in one pass, so that finding the copied trees
// below stays linear however deeply the groups nest, also where a group's
// contents were changed. A match is no longer than the output, whose
// indices fit 32 bits as every stream's do. The same pass sums the lengths
// of the texts, so that the output is read once less.
struct InputMatches {
  std::uint32_t* lengths = nullptr;  // one per output token, each one set; null when there was no memory
  std::size_t text_size = 0;
};

InputMatches input_matches(Arena& arena, TokenSlice output, TokenSlice input) {
  const std::size_t output_size = output.size();
  const std::size_t input_size = input.size();
  InputMatches result;
  std::uint32_t* const lengths = arena.allocate_array<std::uint32_t>(output_size);
  if (lengths == nullptr) return result;
  for (std::size_t i = output_size; i-- > 0;) {
    const Token& token = output[i];
    result.text_size += token.text.size();
    lengths[i] = 0;
    if (token.span.is_call_site() || token.span.input_index() >= input_size ||
        !same_content(token, input[token.span.input_index()])) {
      continue;
    }
    lengths[i] = 1;
    // An input index is below the input's size, which is below the call
    // site's value, so the index after it is another input index.
    if (i + 1 < output_size && lengths[i + 1] > 0 &&
        output[i + 1].span == Span::of_input(token.span.input_index() + 1)) {
      lengths[i] += lengths[i + 1];
    }
  }
  result.lengths = lengths;
  return result;
}

// The number of output tokens, from `token` on, that are the input token
// tree at the index of its span, or 0 when they are not; `match` is the
// token's entry of `input_matches`. A closing delimiter is no token tree of
// its own: one that takes an input group's closing span (as the braces of a
// `compile_error!` at the end of a group do) is spelled.
std::size_t copied_tree_length(const Token& token, std::uint32_t match, TokenSlice input) {
  if (token.kind == TokenKind::Close || match == 0) return 0;
  const std::size_t source = token.span.input_index();
  const std::size_t length =
      token.kind == TokenKind::Open ? input[source].partner - source + 1 : std::size_t{1};
  return match >= length ? length : 0;
}

// The token model numbers its kinds, spacings and delimiters as the records do.
static_assert(static_cast<int>(TokenKind::Ident) == ZORV_IDENT && static_cast<int>(TokenKind::Punct) == ZORV_PUNCT &&
              static_cast<int>(TokenKind::Literal) == ZORV_LITERAL && static_cast<int>(TokenKind::Open) == ZORV_OPEN &&
              static_cast<int>(TokenKind::Close) == ZORV_CLOSE);
static_assert(static_cast<int>(Spacing::Alone) == ZORV_ALONE && static_cast<int>(Spacing::Joint) == ZORV_JOINT);
static_assert(static_cast<int>(Delimiter::Parenthesis) == ZORV_PARENTHESIS &&
              static_cast<int>(Delimiter::Brace) == ZORV_BRACE &&
              static_cast<int>(Delimiter::Bracket) == ZORV_BRACKET &&
              static_cast<int>(Delimiter::None) == ZORV_NO_DELIMITER);

std::uint8_t record_detail(const Token& token) {
  if (token.kind == TokenKind::Punct) return static_cast<std::uint8_t>(token.spacing);
  if (token.kind == TokenKind::Open || token.kind == TokenKind::Close) {
    return static_cast<std::uint8_t>(token.delimiter);
  }
  return 0;
}

// The output as records, and the text they point into, in the arena.
struct Records {
  zorv_token* tokens = nullptr;
  std::size_t count = 0;
  Text text;
};

// The records of `output`. When there is no memory, or the texts would not
// fit the records' offsets, the context says so.
Records encode(Context& context, TokenSlice output, TokenSlice input) {
  Arena& arena = context.arena();
  Records records;
  const std::size_t output_size = output.size();
  const InputMatches matches = input_matches(arena, output, input);
  // Every output token makes at most one record and copies at most its own
  // text, so both buffers are sized once for all of them.
  zorv_token* const first = arena.allocate_array<zorv_token>(output_size);
  char* const text = arena.allocate_array<char>(matches.text_size);
  if (matches.lengths == nullptr || first == nullptr || text == nullptr) return records;
  zorv_token* record = first;
  std::size_t text_size = 0;
  for (std::size_t i = 0; i < output_size; ++record) {
    const Token& token = output[i];
    record->reserved = 0;
    record->span = token.span.is_call_site() ? ZORV_CALL_SITE : token.span.input_index();
    if (const std::size_t copied = copied_tree_length(token, matches.lengths[i], input)) {
      record->kind = ZORV_COPY;
      record->detail = 0;
      record->text_offset = 0;
      record->text_length = 0;
      i += copied;
      continue;
    }
    record->kind = static_cast<std::uint8_t>(token.kind);
    record->detail = record_detail(token);
    if (text_size + token.text.size() >= ZORV_CALL_SITE) {
      context.fault("the output's text is too long for the records' 32-bit offsets");
      return records;
    }
    record->text_offset = static_cast<std::uint32_t>(text_size);
    record->text_length = static_cast<std::uint32_t>(token.text.size());
    copy_short_text(token.text, text + text_size);
    text_size += token.text.size();
    ++i;
  }
  records.tokens = first;
  records.count = static_cast<std::size_t>(record - first);
  records.text = Text(text, text_size);
  return records;
}

void finish(Expansion& expansion, std::uint32_t status, Text text, const zorv_token* tokens = nullptr,
            std::size_t token_count = 0) {
  zorv_result& result = expansion.result;
  result.status = status;
  result.tokens = token_count > 0 ? tokens : nullptr;
  result.token_count = token_count;
  result.text = text.empty() ? "" : text.data();
  result.text_length = text.size();
  result.owner = &expansion;
}

// Expands into `expansion`'s result; false when there was no memory for it.
bool expand_into(Expansion& expansion, std::uint32_t derive, std::uint32_t options, const zorv_token* input_records,
                 std::size_t input_count, Text input_text) {
  Arena& arena = expansion.arena;
  TokenStream input(arena);
  const Text malformed = decode(arena, input_records, input_count, input_text, input);
  if (arena.out_of_memory()) return false;
  if (!malformed.empty()) {
    const Text message = build_message(arena, {"zorv-derive received a malformed token stream: ", malformed});
    finish(expansion, ZORV_MALFORMED_INPUT, message);
    return !arena.out_of_memory();
  }
  Context context(arena);
  const TokenStream output = expand(context, static_cast<Derive>(derive), input);
  Records records;
  if (!context.failed()) records = encode(context, output, input);
  if (!context.failed() && (options & ZORV_SPELL_RUNS) != 0) {
    records.count = spell_call_site_runs(context, records.tokens, records.count, records.text);
  }
  switch (context.failure()) {
    case FailureKind::None:
      finish(expansion, ZORV_TOKENS, records.text, records.tokens, records.count);
      return true;
    case FailureKind::Refusal:
      finish(expansion, ZORV_REFUSED, context.message());
      return true;
    case FailureKind::ParseError:
    case FailureKind::Fault: {
      const Text message = build_message(arena, {"zorv-derive failed internally: ", context.message()});
      finish(expansion, ZORV_INTERNAL_FAILURE, message);
      return !arena.out_of_memory();
    }
    case FailureKind::OutOfMemory:
      break;
  }
  return false;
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

const zorv_result* expand_records(std::uint32_t derive, std::uint32_t options, const zorv_token* records,
                                  std::size_t count, Text text, Allocator allocator) {
  void* const memory = allocator.allocate(allocator.context, sizeof(Expansion));
  if (memory == nullptr) return &kOutOfMemoryResult;
  Expansion* const expansion = new (memory) Expansion(allocator);
  if (!expand_into(*expansion, derive, options, records, count, text)) {
    release(expansion);
    return &kOutOfMemoryResult;
  }
  return &expansion->result;
}

}  // namespace zorv

extern "C" const zorv_result* zorv_expand(uint32_t derive, uint32_t options, const zorv_token* tokens,
                                          size_t token_count, const char* text, size_t text_length) {
  const zorv::Text input_text = text == nullptr ? zorv::Text() : zorv::Text(text, text_length);
  return zorv::expand_records(derive, options, tokens, token_count, input_text, zorv::system_allocator());
}

extern "C" void zorv_free(const zorv_result* result) {
  if (result == nullptr || result->owner == nullptr) return;
  zorv::release(static_cast<zorv::Expansion*>(result->owner));
}

extern "C" uint32_t zorv_derive_count(void) { return zorv::derive_count(); }

extern "C" zorv_derive zorv_derive_at(uint32_t derive) {
  const auto number = static_cast<zorv::Derive>(derive);
  const zorv::Text name = zorv::derive_name(number);
  const zorv::Text helper_attributes = zorv::derive_helper_attributes(number);
  return zorv_derive{name.data(), name.size(), helper_attributes.data(), helper_attributes.size()};
}

extern "C" const zorv_constant* zorv_constants(size_t* count) {
  if (count != nullptr) *count = sizeof(zorv::kConstants) / sizeof(zorv::kConstants[0]);
  return zorv::kConstants;
}
