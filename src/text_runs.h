// Output records for the host, with runs of call-site tokens spelled as
// Rust text.
//
// The host makes tokens from a text with one call into its own lexer, which
// costs it much less than taking the same tokens one record at a time. Only
// what a text says exactly goes into a run: whole token trees whose every
// token takes the call site's span, in visible delimiters, and no joint punct
// whose jointness the text could not keep.
//
// The encoding lists the tokens that no text can spell as it sums the
// output's texts, then finds the runs as it walks the output forward: every
// tree that ends before the next token listed can be spelled whole, which a
// group's partner index tells without reading its contents again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv {

/// Runs of fewer sibling records stay records: below this, one more call into
/// the host costs more than the records it saves.
inline constexpr std::size_t kShortestSpelledRun = 8;

/// Lists at `unspellable`, in order, every token of the output from `first`
/// to `end` that a text cannot spell within a run, and then `end`, which
/// takes one more entry than there are tokens at most; returns the total
/// length of the tokens' texts, which sizes the records' text. A token can
/// be spelled when it takes the call site's span, it is no delimiter of an
/// invisible group, and a joint punct comes before a punct that can be
/// spelled, which the text then joins as it joined them (`::`, `->`), or is
/// a lifetime's tick before its name, which is no raw identifier; `/` never
/// joins `/` or `*`, which would open a comment.
std::size_t list_unspellable(const Token* first, const Token* end, const Token** unspellable);

/// The end of the run of sibling trees from `from` on that can be spelled
/// whole: every token before `unspellable`, the first from `from` on that
/// cannot be, can be, so a group can be when its closing delimiter comes
/// before it. `tokens` is the start of the stream
/// whose indices the groups' partners are.
ZORV_ALWAYS_INLINE const Token* spelled_run_end(const Token* tokens, const Token* from, const Token* unspellable) {
  const Token* at = from;
  while (at < unspellable) {
    const TokenKind kind = at->kind;
    if (kind == TokenKind::Close) break;
    if (kind != TokenKind::Open) {
      ++at;
      continue;
    }
    const Token* const close = tokens + at->partner;
    if (close >= unspellable) break;
    at = close + 1;
  }
  return at;
}

/// Copies the `size` bytes at `from`, not none, to `a` and to `b`, as
/// `copy_short_text` copies a text to one place: a run writes the text of a
/// name or a literal both as its record's and in its own text.
ZORV_ALWAYS_INLINE void copy_text_twice(const char* from, std::size_t size, char* a, char* b) {
  ZORV_ASSERT(size != 0);
  if (size > 16) {
    std::memcpy(a, from, size);
    std::memcpy(b, from, size);
  } else if (size >= 8) {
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

/// Where the texts of a run's tokens, and the run's spelling, go next.
struct RunText {
  char* texts;
  char* spelled;
};

/// Writes the tokens from `first` to `last`, which can be spelled: each
/// one's text at `out.texts`, as a record of it would have it (none for a
/// delimiter, whose text is empty), and the run as Rust text at
/// `out.spelled`, so that the host's lexer gives back the same tokens with
/// the same spacing: each token followed by a space but a joint punct and an
/// opening delimiter. Each token spells at most its text and two more
/// characters. Returns where both end.
ZORV_ALWAYS_INLINE RunText spell_run(const Token* first, const Token* last, RunText out) {
  char* to = out.texts;
  char* spelled = out.spelled;
  for (const Token* token = first; token != last; ++token) {
    const TokenKind kind = token->kind;
    if (kind == TokenKind::Punct) {
      ZORV_ASSERT(token->text.size() == 1);
      const char character = *token->text.data();
      *to++ = character;
      spelled[0] = character;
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
  return RunText{to, spelled};
}

}  // namespace zorv
