/*
 * Lexes Rust text into tokens for tests, and prints and compares token streams. `input_tokens`
 * marks its tokens as input, while `expected_tokens` takes the runs between « and » from such an
 * input, spans included, so that `same_tokens` can check where each token came from. Tokens and
 * their texts lie in one arena per thread. `RationedAllocator` makes a chosen allocation fail and
 * counts the blocks still held.
 */
#include "testing/token_dump.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "syntax/lexer.h"

namespace zorv {

std::ostream& operator<<(std::ostream& out, Text text) { return out.write(text.data(), text.size()); }

namespace testing {

Lexed lex_in(Arena& arena, Text source) {
  Context context(arena);
  Lexed lexed(lex(context, source));
  lexed.failure = context.failure();
  lexed.message = context.message();
  return lexed;
}

namespace {

std::string describe(const Token& token) {
  std::string line = str(kind_name(token.kind));
  line += ' ';
  line += str(token.is_delimiter() ? delimiter_name(token.delimiter) : token.text);
  if (token.kind == TokenKind::Punct) line += token.spacing == Spacing::Joint ? " joint" : " alone";
  // A lone `+` that is input token 3 ends in `+ alone @3`.
  line += token.span.is_call_site() ? " @call" : " @" + std::to_string(token.span.input_index());
  return line;
}

// The tokens of `rust_text`, which the arena holds a copy of.
TokenStream lex_or_fail(std::string_view rust_text) {
  Lexed lexed = lex_in(test_arena(), text_of(rust_text));
  if (lexed.failed()) {
    ADD_FAILURE() << "cannot lex test text at byte " << lexed.error_offset << ": " << lexed.message << "\n"
                  << rust_text;
  }
  // The move is spelled out because a member of a local is not moved implicitly on return.
  return std::move(lexed.tokens);
}

// Delimiters are compared by kind of group, not by text, and spacing counts for puncts only.
// `partner` is left out of the comparison.
bool same_token(const Token& a, const Token& b) {
  if (a.kind != b.kind || a.span != b.span) return false;
  switch (a.kind) {
    case TokenKind::Punct: return a.text == b.text && a.spacing == b.spacing;
    case TokenKind::Open:
    case TokenKind::Close: return a.delimiter == b.delimiter;
    default: return a.text == b.text;
  }
}

bool same_shape(const Token& a, const Token& b) {
  // With the spans made equal, only kind, text, spacing and delimiter can still differ.
  Token b_with_spans_of_a = b;
  b_with_spans_of_a.span = a.span;
  return same_token(a, b_with_spans_of_a);
}

// Marks become `$` plus one of these identifiers, which no test text uses.
constexpr std::string_view kMarkedStart = "__input_tokens_start";
constexpr std::string_view kMarkedEnd = "__input_tokens_end";

Text text_of_view(std::string_view text) { return Text(text.data(), text.size()); }

}  // namespace

// The arena is destroyed when its thread ends, so its tokens must not be used by a thread that
// outlives it.
Arena& test_arena() {
  thread_local Arena arena;
  return arena;
}

void* RationedAllocator::allocate(void* context, std::size_t size) {
  auto* self = static_cast<RationedAllocator*>(context);
  const std::size_t number = self->allocations++;
  // Allocations are numbered from 0, failed ones included. With `blocks` at 2, numbers 0 and 1 may
  // succeed and 2 fails; from 3 on they fail only under `AllAfter`.
  if (number == self->blocks || (number > self->blocks && self->failing == Failing::AllAfter)) return nullptr;
  void* block = std::malloc(size);
  if (block != nullptr) ++self->outstanding;
  return block;
}

void RationedAllocator::release(void* context, void* block) {
  // Only blocks that `allocate` gave out were counted, so the count is back at zero once each has
  // been released.
  --static_cast<RationedAllocator*>(context)->outstanding;
  std::free(block);
}

std::string str(Text text) { return std::string(text.data(), text.size()); }

Text text_of(std::string_view text) { return test_arena().copy(text_of_view(text)); }

std::string dump(TokenSlice tokens) {
  std::string out;
  for (const Token& token : tokens) {
    out += describe(token);
    out += '\n';
  }
  return out;
}

std::string rust_text(TokenSlice tokens) {
  std::string out;
  bool glue = true;  // no space before the first token or after a joint punct
  for (const Token& token : tokens) {
    const Text text = token.is_delimiter() ? delimiter_text(token) : token.text;
    // A token without text leaves `glue` alone, so a joint punct before it still joins what
    // follows.
    if (text.empty()) continue;
    if (!glue) out += ' ';
    out += str(text);
    // `a`, a joint `:`, a lone `:` and `b` come out as `a :: b`.
    glue = token.kind == TokenKind::Punct && token.spacing == Spacing::Joint;
  }
  return out;
}

Token* mutable_tokens(TokenStream& tokens) {
  // The tokens of a stream are never const objects: only its interface
  // keeps them from being written.
  return const_cast<Token*>(tokens.slice().begin());
}

TokenStream input_tokens(std::string_view rust_text) {
  TokenStream tokens = lex_or_fail(rust_text);
  mark_as_input(tokens);
  return tokens;
}

TokenStream expected_tokens(std::string_view rust_text, TokenSlice input) {
  std::string marked;
  for (std::size_t i = 0; i < rust_text.size(); ++i) {
    // Each mark is two bytes long in UTF-8, hence the two-byte comparison and the extra `++i`. The
    // text `«f64»` becomes ` $__input_tokens_start f64 $__input_tokens_end `.
    if (rust_text.substr(i, 2) == "«") {
      marked += " $";
      marked += kMarkedStart;
      marked += ' ';
      ++i;
    } else if (rust_text.substr(i, 2) == "»") {
      marked += " $";
      marked += kMarkedEnd;
      marked += ' ';
      ++i;
    } else {
      marked += rust_text[i];
    }
  }
  // The lexed tokens view a copy of `marked` in the test arena.
  const TokenStream lexed = lex_or_fail(marked);
  TokenStream expected(test_arena());
  std::vector<Token> sequence;  // the marked tokens, as the text spells them
  bool in_marks = false;
  for (std::size_t i = 0; i < lexed.size(); ++i) {
    const Token& token = lexed[i];
    if (token.is_punct('$') && i + 1 < lexed.size() &&
        (lexed[i + 1].is_ident(text_of_view(kMarkedStart)) || lexed[i + 1].is_ident(text_of_view(kMarkedEnd)))) {
      in_marks = lexed[i + 1].is_ident(text_of_view(kMarkedStart));
      ++i;
      if (in_marks) continue;
      // Tokens gathered since the start mark are looked up here, at the end mark, so a start mark
      // needs its end mark. Spans are ignored, as the expected text has none of the input's. Every
      // position is tried: a run that occurs twice would leave it open which spans are meant.
      std::size_t found = input.size();
      std::size_t matches = 0;
      for (std::size_t at = 0; at + sequence.size() <= input.size(); ++at) {
        bool all = true;
        for (std::size_t k = 0; k < sequence.size() && all; ++k) all = same_shape(input[at + k], sequence[k]);
        if (all) {
          ++matches;
          found = at;
        }
      }
      if (matches != 1) {
        // The function is qualified because the parameter `rust_text` hides it.
        ADD_FAILURE() << "the tokens «" << testing::rust_text(TokenSlice(sequence.data(), sequence.size()))
                      << "» occur " << matches << " times in the input, not once";
      } else {
        // The input's own tokens are pushed, not those lexed from the text, which brings their
        // spans along.
        for (std::size_t k = 0; k < sequence.size(); ++k) expected.push(input[found + k]);
      }
      sequence.clear();
      continue;
    }
    if (in_marks) {
      sequence.push_back(token);
    } else {
      expected.push(token);
    }
  }
  return expected;
}

::testing::AssertionResult same_tokens(TokenSlice actual, TokenSlice expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  // When one stream is the start of the other, the difference lies at the end of the shorter one.
  std::size_t first_difference = common;
  for (std::size_t i = 0; i < common; ++i) {
    if (!same_token(actual[i], expected[i])) {
      first_difference = i;
      break;
    }
  }
  if (first_difference == common && actual.size() == expected.size()) {
    return ::testing::AssertionSuccess();
  }
  // The window runs from four tokens before the difference to three after it: 6 to 13 for index
  // 10. The test keeps the subtraction from wrapping for indices below 4.
  const std::size_t from = first_difference < 4 ? 0 : first_difference - 4;
  auto window = [&](TokenSlice tokens) {
    const std::size_t to = std::min(tokens.size(), first_difference + 4);
    // The difference is never past the end of either stream, so `(nothing)` stands only for an
    // empty one.
    return from < to ? dump(tokens.slice(from, to - from)) : std::string("(nothing)\n");
  };
  return ::testing::AssertionFailure()
         << "tokens differ at index " << first_difference << " (actual " << actual.size()
         << " tokens, expected " << expected.size() << ")\n--- actual from index " << from << ":\n"
         << window(actual) << "--- expected from index " << from << ":\n"
         << window(expected) << "--- actual as text:\n"
         << rust_text(actual) << "\n--- expected as text:\n"
         << rust_text(expected);
}

}  // namespace testing
}  // namespace zorv
