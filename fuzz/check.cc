/*
 * Drives one fuzz input through `zorv_expand` under each derive number, and under four numbers
 * past the table, and aborts at the first result that breaks a rule. `check_every_derive` first
 * parses the token stream itself, so that it knows which diagnostic a failed parse must report.
 * Each result then passes `check_status`, and one with tokens goes on to `check_tokens` and, after
 * a parse error, to `check_compile_error`. That order matters: the later steps index the input by
 * spans that `check_tokens` has already bounded. For one derive per input, the expansion is also
 * repeated and compared with its spelled-run form.
 */
#include "check.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/parser.h"
#include "syntax/small_types.h"
#include "testing/records.h"

namespace zorv::fuzz {
namespace {


// The characters that the host makes punctuation of; any other panics there.
constexpr std::string_view kHostPunctuation = "!#$%&'*+,-./:;<=>?@^|~";

// Hands each result back to the core through `zorv_free`, so every `Result` is released by the
// interface that made it.
struct ResultDeleter {
  void operator()(const zorv_result* result) const { zorv_free(result); }
};
using Result = std::unique_ptr<const zorv_result, ResultDeleter>;

// Being `[[noreturn]]`, it lets callers go on as if the tested condition holds: after a failed
// check no further line runs, and switch cases that end in it need no `break`.
[[noreturn]] void broken(std::uint32_t derive, const std::string& what) {
  std::fprintf(stderr, "derive %u: %s\n", derive, what.c_str());
  std::abort();
}

// With `options` left at 0 the output comes record by record, which is the form the checks below
// read.
Result expand_with(std::uint32_t derive, const FuzzRecords& input, std::uint32_t options = 0) {
  return Result(
      zorv_expand(derive, options, input.records.data(), input.records.size(), input.text.data(), input.text.size()));
}

// The view points into the result, so it must not outlive the `Result` that owns it. With a length
// of zero, `result.text` is not consulted.
std::string_view result_text(const zorv_result& result) {
  return result.text_length == 0 ? std::string_view() : std::string_view(result.text, result.text_length);
}

// The output for the host, with runs spelled as text, says what the output
// record by record says.
void check_spelled_runs(std::uint32_t derive, const zorv_result& plain, const zorv_result& spelled) {
  if (spelled.status != plain.status) broken(derive, "spelling runs changed the status");
  if (plain.status != ZORV_TOKENS) {
    // Without tokens there are no runs to compare, so the message has to be the same text in both.
    if (result_text(spelled) != result_text(plain)) broken(derive, "spelling runs changed the message");
    return;
  }
  // Both sides go through `unspelled`, so they are compared in one form, whichever records were
  // spelled as text.
  if (!testing::same_records(testing::unspelled(spelled), testing::unspelled(plain))) {
    broken(derive, "the spelled runs do not lex back into the records they replace");
  }
}

// Whether `text` is well-formed UTF-8: no stray continuation byte, no
// overlong form, no surrogate and nothing past U+10FFFF.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // `extra` counts the continuation bytes, `code` collects the payload bits and `minimum` is the
    // smallest code point that needs this length. For E2 82 AC the lead leaves 2, the next byte
    // makes 0x82 and the last 0x20AC, which is at least 0x800 and so passes. C0 80 decodes to 0,
    // below 0x80, and is refused as overlong.
    std::size_t extra = 0;
    std::uint32_t code = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
      minimum = 0x10000;
    } else {
      return false;
    }
    // The sequence needs `extra` + 1 bytes. With two bytes left and `extra` 2 this returns before
    // `text[i + 2]` would read past the view.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

Text text_of(std::string_view text) { return Text(text.data(), text.size()); }

// Comparing the token's text with the whole input rules out a text that has anything besides the
// literal in it, which a count of one token alone would let through.
bool lexes_as_one_literal(std::string_view text) {
  Arena arena;
  Context lexing(arena);
  const LexedSource lexed = lex(lexing, text_of(text));
  return !lexing.failed() && lexed.tokens.size() == 1 && lexed.tokens[0].kind == TokenKind::Literal &&
         lexed.tokens[0].text == text_of(text);
}

std::string record_name(std::size_t index) { return "output record " + std::to_string(index); }

// Accepts the records of a result with status `ZORV_TOKENS`. In the switch, `continue` finishes a
// copy or a delimiter, which need no text, while `break` leads on to the text checks shared by
// identifiers, punctuation and literals.
void check_tokens(std::uint32_t derive, const zorv_result& result, const FuzzRecords& input, bool utf8_input) {
  const std::string_view text = result_text(result);
  // Delimiters of the groups still open, innermost last. Each close must match the back, and the
  // stack must be empty after the last record.
  std::vector<std::uint8_t> open;
  for (std::size_t i = 0; i < result.token_count; ++i) {
    const zorv_token& record = result.tokens[i];
    // Applies to every kind, and bounds the index that the `ZORV_COPY` case uses next.
    if (record.span != ZORV_CALL_SITE && record.span >= input.records.size()) {
      broken(derive, record_name(i) + " has span " + std::to_string(record.span) + " past the input");
    }
    switch (record.kind) {
      case ZORV_COPY:
        // The call site is tested first because it is no index into `input.records`. A closing
        // delimiter starts no token tree, and `spelled_out` could not count its depth from there.
        if (record.span == ZORV_CALL_SITE || input.records[record.span].kind == ZORV_CLOSE) {
          broken(derive, record_name(i) + " copies no input token tree");
        }
        continue;
      case ZORV_OPEN:
        if (record.detail > ZORV_NO_DELIMITER) broken(derive, record_name(i) + " has no valid delimiter");
        open.push_back(record.detail);
        continue;
      case ZORV_CLOSE:
        if (open.empty() || open.back() != record.detail) broken(derive, record_name(i) + " closes no open group");
        open.pop_back();
        continue;
      case ZORV_IDENT:
      case ZORV_PUNCT:
      case ZORV_LITERAL:
        break;
      default:
        broken(derive, record_name(i) + " has unknown kind " + std::to_string(record.kind));
    }
    // Testing the offset first keeps the subtraction from wrapping. Adding offset and length
    // instead could overflow and let a huge offset pass.
    if (record.text_offset > text.size() || record.text_length > text.size() - record.text_offset) {
      broken(derive, record_name(i) + " has its text outside the result");
    }
    const std::string_view token_text = text.substr(record.text_offset, record.text_length);
    // Only asked when each input text was UTF-8 itself, since output text can be taken from the
    // input.
    if (utf8_input && !is_utf8(token_text)) broken(derive, record_name(i) + " is not UTF-8");
    if (record.kind == ZORV_PUNCT &&
        (token_text.size() != 1 || record.detail > ZORV_JOINT ||
         kHostPunctuation.find(token_text[0]) == std::string_view::npos)) {
      broken(derive, record_name(i) + " is not one punctuation character");
    }
    if (record.kind == ZORV_LITERAL && !lexes_as_one_literal(token_text)) {
      broken(derive, record_name(i) + " is not a literal: " + std::string(token_text));
    }
  }
  if (!open.empty()) broken(derive, "a group of the output is not closed");
}

// An output token as the host receives it: a copy record stands for the
// input tokens it copies, each at its own index.
struct Spelled {
  std::uint8_t kind;
  std::uint8_t detail;
  std::string_view text;
  std::uint32_t span;
};

// Only for results that `check_tokens` accepted.
std::vector<Spelled> spelled_out(const zorv_result& result, const FuzzRecords& input) {
  const std::string_view text = result_text(result);
  std::vector<Spelled> out;
  for (std::size_t i = 0; i < result.token_count; ++i) {
    const zorv_token& record = result.tokens[i];
    if (record.kind != ZORV_COPY) {
      out.push_back({record.kind, record.detail, text.substr(record.text_offset, record.text_length), record.span});
      continue;
    }
    // Copies one token tree. A record that opens no group leaves the depth at 0 and ends the loop
    // at once; for `( a )` the depth goes 1, 1, 0 and three tokens are copied. The loop has no
    // bound of its own: it relies on the input's groups being balanced and on the span not being
    // at a close.
    std::size_t depth = 0;
    for (std::uint32_t k = record.span;; ++k) {
      const zorv_token& copied = input.records[k];
      out.push_back({copied.kind, copied.detail, std::string_view(input.text).substr(copied.text_offset, copied.text_length), k});
      if (copied.kind == ZORV_OPEN) ++depth;
      if (copied.kind == ZORV_CLOSE) --depth;
      if (depth == 0) break;
    }
  }
  return out;
}

// The output of a parse failure: `::core::compile_error!` at the
// diagnostic's start span and `{ "message" }` at its end span.
void check_compile_error(std::uint32_t derive, const zorv_result& result, const FuzzRecords& input,
                         const Diagnostic& diagnostic) {
  struct Expected {
    std::uint8_t kind;
    std::uint8_t detail;
    std::string_view text;
  };
  static constexpr Expected kPath[] = {
      {ZORV_PUNCT, ZORV_JOINT, ":"}, {ZORV_PUNCT, ZORV_ALONE, ":"}, {ZORV_IDENT, 0, "core"},
      {ZORV_PUNCT, ZORV_JOINT, ":"}, {ZORV_PUNCT, ZORV_ALONE, ":"}, {ZORV_IDENT, 0, "compile_error"},
      {ZORV_PUNCT, ZORV_ALONE, "!"},
  };
  // Works on the spelled-out tokens, so a token counts the same whether the core wrote it or
  // copied it from the input.
  const std::vector<Spelled> tokens = spelled_out(result, input);
  // Seven path tokens and three for the braced literal make ten. The exact count also keeps the
  // indexing below in range.
  if (tokens.size() != std::size(kPath) + 3) broken(derive, "the output of a parse failure is not one compile_error!");
  // Brings a diagnostic's span into the form that records use, where the call site is a reserved
  // value and not an index.
  auto span_of = [](Span span) { return span.is_call_site() ? ZORV_CALL_SITE : span.input_index(); };
  const Spelled* path = tokens.data();
  for (std::size_t k = 0; k < std::size(kPath); ++k) {
    if (path[k].kind != kPath[k].kind || path[k].detail != kPath[k].detail || path[k].text != kPath[k].text ||
        path[k].span != span_of(diagnostic.start)) {
      broken(derive, "compile_error! path token " + std::to_string(k) + " is wrong");
    }
  }
  const Spelled* braces = path + std::size(kPath);
  if (braces[0].kind != ZORV_OPEN || braces[0].detail != ZORV_BRACE || braces[1].kind != ZORV_LITERAL ||
      braces[2].kind != ZORV_CLOSE) {
    broken(derive, "compile_error! does not take one literal in braces");
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (braces[k].span != span_of(diagnostic.end)) broken(derive, "compile_error! braces are not at the end span");
  }
  Arena arena;
  TextBuilder message(arena);
  // The literal is decoded before the comparison, so the message is compared by what it says and
  // not by how its characters are escaped.
  if (!decode_string_literal(text_of(braces[1].text), message) || message.text() != diagnostic.message) {
    broken(derive, "compile_error! does not carry the diagnostic's message");
  }
}

// Compares field by field, so padding in the structs cannot matter. Text offsets count too: the
// same tokens over a differently laid out text are a difference.
bool same_bytes(const zorv_result& a, const zorv_result& b) {
  if (a.status != b.status || a.token_count != b.token_count || result_text(a) != result_text(b)) return false;
  for (std::size_t i = 0; i < a.token_count; ++i) {
    const zorv_token& x = a.tokens[i];
    const zorv_token& y = b.tokens[i];
    if (x.kind != y.kind || x.detail != y.detail || x.span != y.span || x.text_offset != y.text_offset ||
        x.text_length != y.text_length) {
      return false;
    }
  }
  return true;
}

// Decides which statuses are allowed. A number with no derive may be refused but must not expand,
// and a malformed-input report is allowed only when the records were not built as a well-formed
// stream.
void check_status(std::uint32_t derive, const zorv_result& result, bool well_formed, bool known_derive) {
  switch (result.status) {
    case ZORV_TOKENS:
      if (!known_derive) broken(derive, "expanded with no such derive");
      return;
    case ZORV_REFUSED:
    case ZORV_MALFORMED_INPUT:
      if (result.status == ZORV_MALFORMED_INPUT && well_formed) broken(derive, "well-formed records called malformed");
      if (result.text_length == 0) broken(derive, "a refusal without a message");
      if (result.token_count != 0) broken(derive, "a refusal with tokens");
      return;
    case ZORV_INTERNAL_FAILURE:
      broken(derive, "internal failure: " + std::string(result_text(result)));
    default:
      broken(derive, "unknown status " + std::to_string(result.status));
  }
}

}  // namespace

void check_every_derive(const FuzzRecords& input, std::uint32_t seed) {
  // Token by token: texts that are not UTF-8 may well join into a buffer that is.
  bool utf8_input = true;
  for (const zorv_token& record : input.records) {
    const std::string_view text = input.text;
    // Raw records can claim text outside the buffer. Such a record has no text to test, and taking
    // its `substr` could throw, so it leaves the flag as it is.
    if (record.text_offset <= text.size() && record.text_length <= text.size() - record.text_offset) {
      utf8_input = utf8_input && is_utf8(text.substr(record.text_offset, record.text_length));
    }
  }
  // The parse error's message lives in this arena.
  Arena arena;
  // Stays empty when the records are not known to be well formed, when they parse, and when
  // parsing fails for a reason other than a parse error; the checks on parse failures are then
  // skipped.
  std::optional<Diagnostic> parse_error;
  if (input.well_formed) {
    Context context(arena);
    // Only the failure left in `context` is wanted, so the parsed definition is dropped.
    parse_type_definition(context, input.stream);
    if (context.failure() == FailureKind::ParseError) parse_error = context.diagnostic();
  }
  const std::uint32_t derive_count = zorv_derive_count();
  std::vector<std::uint32_t> derives;
  for (std::uint32_t derive = 0; derive < derive_count; ++derive) derives.push_back(derive);
  // Numbers no derive has, next to the table and at the edges of the type.
  derives.insert(derives.end(), {derive_count, derive_count + 1, 0x80000000u, 0xFFFFFFFFu});
  for (const std::uint32_t derive : derives) {
    const bool known = derive < derive_count;
    const Result result = expand_with(derive, input);
    if (result == nullptr) broken(derive, "a null result");
    check_status(derive, *result, input.well_formed, known);
    if (result->status == ZORV_TOKENS) {
      check_tokens(derive, *result, input, utf8_input);
      if (parse_error) check_compile_error(derive, *result, input, *parse_error);
    } else if (known && parse_error) {
      // A known derive has to report a parse error as tokens that hold `compile_error!`, so any
      // other status is wrong here. Unknown numbers are exempt, because they have nothing to
      // expand.
      broken(derive, "input that does not parse was refused: " + std::string(result_text(*result)));
    }
    // Repeating every call, and spelling its runs, would triple the cost of
    // each input; one derive per input, chosen by the input, covers them all
    // over a fuzzing session.
    if (derive == seed % derive_count) {
      const Result again = expand_with(derive, input);
      if (!same_bytes(*result, *again)) broken(derive, "a second expansion gave other bytes");
      // The temporary `Result` lives until the end of this full expression, so the reference stays
      // valid throughout the call.
      check_spelled_runs(derive, *result, *expand_with(derive, input, ZORV_SPELL_RUNS));
    }
  }
}

}  // namespace zorv::fuzz
