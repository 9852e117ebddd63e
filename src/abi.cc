#include "abi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Which characters a punct record may hold: those of `kPunctCharacters`.
struct PunctRecords {
  bool holds[256];
};

constexpr PunctRecords punct_records() {
  PunctRecords table{};
  for (const char* c = kPunctCharacters; *c != '\0'; ++c) table.holds[static_cast<unsigned char>(*c)] = true;
  return table;
}

constexpr PunctRecords kPunctRecords = punct_records();

// What is wrong with the record at `index`, as the message of a malformed
// input says it.
Text record_fault(Arena& arena, std::size_t index, Text fault) {
  return build_message(arena, {"token ", decimal_text(arena, index), fault});
}

// Rebuilds the input stream, or says what is wrong with the records. Says
// nothing when there is no memory, which the arena then says. The tokens
// are written in place, each delimiter paired as its record is read.
Text decode(Arena& arena, const zorv_token* records, std::size_t count, Text text, TokenStream& out) {
  if (count >= ZORV_CALL_SITE || text.size() >= ZORV_CALL_SITE) return "too many tokens";
  if (count > 0 && records == nullptr) return "no token records";
  if (count == 0) return Text();
  Token* const first = out.room(count);
  // The groups open before the record being read, innermost last: the
  // indices of their opening records.
  std::uint32_t* const opens = arena.allocate_array<std::uint32_t>(count);
  if (first == nullptr || opens == nullptr) return Text();
  std::uint32_t* open = opens;
  const char* const texts = text.data();
  const std::size_t text_size = text.size();
  Token* token = first;
  const zorv_token* const end = records + count;
  for (const zorv_token* record = records; record != end; ++record, ++token) {
    const auto i = static_cast<std::uint32_t>(record - records);
    const std::uint32_t offset = record->text_offset;
    const std::uint32_t length = record->text_length;
    if (offset > text_size || length > text_size - offset) {
      return record_fault(arena, i, " has its text outside the text buffer");
    }
    const std::uint8_t kind = record->kind;
    const std::uint8_t detail = record->detail;
    *token = Token{static_cast<TokenKind>(kind), Spacing::Alone, Delimiter::None, Span::of_input(i), 0,
                   Text(texts + offset, length)};
    switch (kind) {
      case ZORV_IDENT:
      case ZORV_LITERAL:
        if (length == 0) return record_fault(arena, i, " has no text");
        break;
      case ZORV_PUNCT:
        if (length != 1 || detail > ZORV_JOINT || !kPunctRecords.holds[static_cast<unsigned char>(texts[offset])]) {
          return record_fault(arena, i, " is not a punctuation character");
        }
        token->spacing = static_cast<Spacing>(detail);
        break;
      case ZORV_OPEN:
        if (detail > ZORV_NO_DELIMITER) return record_fault(arena, i, " has no valid delimiter");
        token->delimiter = static_cast<Delimiter>(detail);
        token->text = Text();
        *open++ = i;
        break;
      case ZORV_CLOSE: {
        if (open == opens || detail > ZORV_NO_DELIMITER ||
            first[open[-1]].delimiter != static_cast<Delimiter>(detail)) {
          return record_fault(arena, i, " closes no group it matches");
        }
        const std::uint32_t partner = *--open;
        first[partner].partner = i;
        token->delimiter = static_cast<Delimiter>(detail);
        token->partner = partner;
        token->text = Text();
        break;
      }
      default:
        return record_fault(arena, i, " has an unknown kind");
    }
  }
  if (open != opens) return "a group is not closed";
  out.appended(token);
  return Text();
}

// Whether output token `a` says what input token `b` says. Copied from the
// input, the two texts are most often the same view.
ZORV_ALWAYS_INLINE bool same_content(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == TokenKind::Open || a.kind == TokenKind::Close) return a.delimiter == b.delimiter;
  if (a.kind == TokenKind::Punct && a.spacing != b.spacing) return false;
  const std::size_t size = a.text.size();
  return size == b.text.size() &&
         (a.text.data() == b.text.data() || std::memcmp(a.text.data(), b.text.data(), size) == 0);
}

// The token model numbers its kinds, spacings and delimiters as the records
// do, and a span its input index or the call site as a record's span does.
static_assert(static_cast<int>(TokenKind::Ident) == ZORV_IDENT && static_cast<int>(TokenKind::Punct) == ZORV_PUNCT &&
              static_cast<int>(TokenKind::Literal) == ZORV_LITERAL && static_cast<int>(TokenKind::Open) == ZORV_OPEN &&
              static_cast<int>(TokenKind::Close) == ZORV_CLOSE);
static_assert(static_cast<int>(Spacing::Alone) == ZORV_ALONE && static_cast<int>(Spacing::Joint) == ZORV_JOINT);
static_assert(static_cast<int>(Delimiter::Parenthesis) == ZORV_PARENTHESIS &&
              static_cast<int>(Delimiter::Brace) == ZORV_BRACE &&
              static_cast<int>(Delimiter::Bracket) == ZORV_BRACKET &&
              static_cast<int>(Delimiter::None) == ZORV_NO_DELIMITER);
static_assert(Span::call_site().input_index() == ZORV_CALL_SITE, "a span's value is its record's span");

// The end of the match with the input of the output tokens from `token`
// on: the tokens that are, one by one, the input tokens at consecutive
// indices from its span. Every token of the match has it end there too.
ZORV_ALWAYS_INLINE const Token* input_match_end(const Token* token, const Token* end, TokenSlice input) {
  const Token* const inputs = input.begin();
  const std::size_t input_size = input.size();
  std::uint32_t span = token->span.input_index();
  while (token != end && token->span.input_index() == span && span < input_size && same_content(*token, inputs[span])) {
    ++token;
    ++span;
  }
  return token;
}

}  // namespace

// A token that starts the input token tree at the index of its span, and
// the tokens after it that its match with the input covers, become one copy
// record. A closing delimiter is no token tree of its own: one that takes
// an input group's closing span (as the braces of a `compile_error!` at the
// end of a group do) is spelled. The output is read front to back twice:
// once to sum its texts and list the tokens that no text can spell, once
// to write the records, where a match with the input is read to its end
// once, for every token it covers, and a run is the sibling trees before
// the next token listed.
//
// The records' text holds the text of every token that is not copied, in
// order, the spelled ones' too; the spelled runs follow it. They are
// written after room for all the tokens' texts and moved down once its
// length is known.
OutputRecords encode_output(Context& context, TokenSlice output, TokenSlice input, bool spell_runs) {
  Arena& arena = context.arena();
  OutputRecords records;
  const std::size_t count = output.size();
  const Token* const tokens = output.begin();
  const Token* const end = output.end();
  // The records, and with spelled runs the list of the tokens that cannot
  // be spelled and that of the text records, whose offsets move with the
  // runs: no more than one for each shortest run. They take one allocation.
  const std::size_t lists = spell_runs ? count + 1 + count / kShortestSpelledRun + 1 : 0;
  char* const block = static_cast<char*>(arena.allocate(count * sizeof(zorv_token) + lists * sizeof(void*)));
  if (block == nullptr) return records;
  zorv_token* const first = reinterpret_cast<zorv_token*>(block);
  char* const lists_block = block + count * sizeof(zorv_token);
  const Token** const unspellable = spell_runs ? reinterpret_cast<const Token**>(lists_block) : nullptr;
  zorv_token** const runs =
      spell_runs ? reinterpret_cast<zorv_token**>(lists_block + (count + 1) * sizeof(void*)) : nullptr;
  std::size_t text_bound = 0;
  if (spell_runs) {
    text_bound = list_unspellable(tokens, end, unspellable);
  } else {
    for (const Token* token = tokens; token != end; ++token) text_bound += token->text.size();
  }
  // Every output token makes at most one record and copies at most its own
  // text, and spells at most its text and two more characters, so the
  // buffers are sized once for all of them.
  char* const text = arena.allocate_array<char>(spell_runs ? 2 * text_bound + 2 * count : text_bound);
  if (text == nullptr) return records;
  zorv_token** runs_end = runs;
  const Token* const inputs = input.begin();
  const std::size_t input_size = input.size();
  char* const spelled_start = text + text_bound;
  char* spelled = spelled_start;
  // The end of the last match read: the tokens from the one it was read
  // from up to it match the input.
  const Token* match_end = tokens;
  // The next token listed that no text can spell, from the one being read
  // on.
  const Token* const* next_unspellable = unspellable;
  // The tokens before it stay records: they are the rest of a run too short
  // to spell, or too few for one before a token that cannot be spelled.
  const Token* unspelled_end = tokens;
  zorv_token* record = first;
  char* to = text;
  for (const Token* token = tokens; token != end; ++record) {
    const TokenKind kind = token->kind;
    const std::uint32_t span = token->span.input_index();
    if (span < input_size && kind != TokenKind::Close) {
      if (token >= match_end) match_end = input_match_end(token, end, input);
      const auto match = static_cast<std::size_t>(match_end - token);
      // A token that matches its input token is an opening delimiter when
      // that one is.
      const std::uint32_t tree = kind == TokenKind::Open && match != 0 ? inputs[span].partner - span + 1 : 1;
      if (match >= tree) {
        *record = zorv_token{ZORV_COPY, 0, 0, span, 0, 0};
        token += tree;
        continue;
      }
    }
    if (spell_runs && token >= unspelled_end && kind != TokenKind::Close) {
      while (*next_unspellable < token) ++next_unspellable;
      const Token* const stop = *next_unspellable;
      // No run from here on is long enough before the next token that
      // cannot be spelled ends them all.
      if (static_cast<std::size_t>(stop - token) < kShortestSpelledRun) {
        unspelled_end = stop;
      } else {
        char* const run_text = spelled;
        const SpelledRun run = spell_run(tokens, token, stop, RunText{to, spelled});
        if (static_cast<std::size_t>(run.end - token) >= kShortestSpelledRun) {
          to = run.written.texts;
          spelled = run.written.spelled;
          // Its offset counts from the spelled runs' start until they move.
          *record = zorv_token{ZORV_TEXT, 0, 0, ZORV_CALL_SITE, static_cast<std::uint32_t>(run_text - spelled_start),
                               static_cast<std::uint32_t>(spelled - run_text)};
          *runs_end++ = record;
          token = run.end;
          continue;
        }
        unspelled_end = run.end;
      }
    }
    const Text token_text = token->text;
    const std::size_t size = token_text.size();
    const std::uint8_t detail = kind == TokenKind::Punct  ? static_cast<std::uint8_t>(token->spacing)
                                : kind >= TokenKind::Open ? static_cast<std::uint8_t>(token->delimiter)
                                                          : std::uint8_t{0};
    // The offset is truncated only when the total is too long, which fails
    // below.
    record->kind = static_cast<std::uint8_t>(kind);
    record->detail = detail;
    record->reserved = 0;
    record->span = span;
    record->text_offset = static_cast<std::uint32_t>(to - text);
    record->text_length = static_cast<std::uint32_t>(size);
    // Most texts of records are a punct's character.
    if (size == 1) {
      *to = *token_text.data();
    } else {
      copy_short_text(token_text, to);
    }
    to += size;
    ++token;
  }
  const std::size_t text_size = static_cast<std::size_t>(to - text);
  const std::size_t spelled_size = static_cast<std::size_t>(spelled - spelled_start);
  if (text_size >= ZORV_CALL_SITE) {
    context.fault("the output's text is too long for the records' 32-bit offsets");
    return records;
  }
  if (text_size + spelled_size >= ZORV_CALL_SITE) {
    context.fault("the spelled runs' text is too long for the records' 32-bit offsets");
    return records;
  }
  std::memmove(to, spelled_start, spelled_size);
  for (zorv_token** run = runs; run != runs_end; ++run) (*run)->text_offset += static_cast<std::uint32_t>(text_size);
  records.tokens = first;
  records.count = static_cast<std::size_t>(record - first);
  records.text = Text(text, text_size + spelled_size);
  return records;
}

namespace {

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
  const TokenSlice input_tokens = input;
  const TokenStream output = expand(context, static_cast<Derive>(derive), input_tokens);
  OutputRecords records;
  if (!context.failed()) records = encode_output(context, output, input_tokens, (options & ZORV_SPELL_RUNS) != 0);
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
