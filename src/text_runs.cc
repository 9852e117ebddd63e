/*
 * Decides which stretches of a token output can be handed over as Rust text, and writes that text.
 * A first pass sums the text lengths and lists in order the tokens that have to stay records, with
 * `end` as the last entry. The next listed token then bounds a run, so a whole group is accepted
 * or refused by its partner index alone. The spelling step does not look at spans or invisible
 * delimiters again: it relies on the bound it is given coming from that list.
 */
#include "text_runs.h"

#include <cstdint>
#include <cstring>

namespace zorv {
namespace {

// Copies the `size` bytes at `from`, not none, to `a` and to `b`, as
// `copy_short_text` copies a text to one place: a run writes the text of a
// name or a literal both as its record's and in its own text.
ZORV_ALWAYS_INLINE void copy_text_twice(const char* from, std::size_t size, char* a, char* b) {
  ZORV_ASSERT(size != 0);
  if (size > 16) {
    std::memcpy(a, from, size);
    std::memcpy(b, from, size);
  } else if (size >= 8) {
    // Two words that may overlap cover 8 to 16 bytes without a loop: for 11 bytes, `head` holds
    // bytes 0 to 7 and `tail` bytes 3 to 10.
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(a, &head, 8);
    std::memcpy(a + size - 8, &tail, 8);
    std::memcpy(b, &head, 8);
    std::memcpy(b + size - 8, &tail, 8);
  } else if (size >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(a, &head, 4);
    std::memcpy(a + size - 4, &tail, 4);
    std::memcpy(b, &head, 4);
    std::memcpy(b + size - 4, &tail, 4);
  } else {
    // For the shorter sizes the three positions coincide: 0, 0, 0 for one byte, 0, 1, 1 for two,
    // 0, 1, 2 for three.
    const std::size_t middle = size / 2;
    const std::size_t last = size - 1;
    const char first_byte = from[0];
    const char middle_byte = from[middle];
    const char last_byte = from[last];
    a[0] = first_byte;
    a[middle] = middle_byte;
    a[last] = last_byte;
    b[0] = first_byte;
    b[middle] = middle_byte;
    b[last] = last_byte;
  }
}

}  // namespace

std::size_t list_unspellable(const Token* first, const Token* end, const Token** unspellable) {
  std::size_t text_size = 0;
  const Token* listed_end = first;  // after the last token listed
  for (const Token* token = first; token != end; ++token) {
    text_size += token->text.size();
    if (token->span.is_call_site()) {
      const TokenKind kind = token->kind;
      if (kind == TokenKind::Punct) {
        if (token->spacing == Spacing::Alone) continue;
        const Token* const next = token + 1;
        if (next != end) {
          const char character = token->text.data()[0];
          const char* const following = next->text.data();
          if (next->kind == TokenKind::Punct) {
            if (character != '/' || (following[0] != '/' && following[0] != '*')) continue;
          } else if (next->kind == TokenKind::Ident && character == '\'' &&
                     !(next->text.size() >= 2 && following[0] == 'r' && following[1] == '#')) {
            continue;
          }
        }
      } else if (kind < TokenKind::Open || token->delimiter != Delimiter::None) {
        continue;
      }
    }
    // Nor can the joint puncts just before it, which join it.
    const Token* joined = token;
    // These were passed over because a punct or a name followed, before that token was itself
    // judged. With `<<=` whose `=` has an input span, both `<` are listed here, ahead of the `=`.
    // Stopping at `listed_end` keeps any token from being listed twice.
    while (joined != listed_end && joined[-1].kind == TokenKind::Punct && joined[-1].spacing == Spacing::Joint) {
      --joined;
    }
    while (joined != token) *unspellable++ = joined++;
    *unspellable++ = token;
    listed_end = token + 1;
  }
  *unspellable = end;
  return text_size;
}

SpelledRun spell_run(const Token* tokens, const Token* from, const Token* unspellable, RunText out) {
  const Token* last = from;
  while (last < unspellable) {
    const TokenKind kind = last->kind;
    if (kind == TokenKind::Close) break;
    if (kind != TokenKind::Open) {
      ++last;
      continue;
    }
    const Token* const close = tokens + last->partner;
    // The group would hold the listed token or be closed by it, so the run ends before its opening
    // delimiter.
    if (close >= unspellable) break;
    last = close + 1;
  }
  // This counts tokens, those inside groups included, not trees: `{ a b c d e f }` is one tree but
  // long enough.
  if (static_cast<std::size_t>(last - from) < kShortestSpelledRun) return SpelledRun{last, out};
  char* to = out.texts;
  char* spelled = out.spelled;
  for (const Token* token = from; token != last; ++token) {
    const TokenKind kind = token->kind;
    if (kind == TokenKind::Punct) {
      ZORV_ASSERT(token->text.size() == 1);
      const char character = *token->text.data();
      *to++ = character;
      spelled[0] = character;
      // Written even after a joint punct, where advancing by one lets the next token overwrite it.
      spelled[1] = ' ';
      spelled += token->spacing == Spacing::Joint ? 1 : 2;
    } else if (kind >= TokenKind::Open) {
      ZORV_ASSERT(token->text.empty());
      spelled[0] = kDelimiterCharacters[static_cast<std::size_t>(token->delimiter)][kind == TokenKind::Close];
      spelled[1] = ' ';
      spelled += kind == TokenKind::Close ? 2 : 1;
    } else {
      const Text text = token->text;
      const std::size_t size = text.size();
      copy_text_twice(text.data(), size, to, spelled);
      to += size;
      spelled[size] = ' ';
      spelled += size + 1;
    }
  }
  return SpelledRun{last, RunText{to, spelled}};
}

}  // namespace zorv
