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

/// Where the texts of a run's tokens, and the run's spelling, go next.
struct RunText {
  char* texts;
  char* spelled;
};

/// A run of sibling trees that can be spelled whole: where it ends, and
/// where what `spell_run` wrote of it ends.
struct SpelledRun {
  const Token* end;
  RunText written;
};

/// The run of sibling trees from `from` on that can be spelled whole, where
/// every token from `from` up to `unspellable` can be: a group can be when
/// its closing delimiter comes before `unspellable`. `tokens` is the start of
/// the stream whose indices the groups' partners are. When the run holds at
/// least `kShortestSpelledRun` tokens, it is written: each token's text at
/// `out.texts`, as a record of it would have it (none for a delimiter, whose
/// text is empty), and the run as Rust text at `out.spelled`, so that the
/// host's lexer gives back the same tokens with the same spacing: each token
/// followed by a space but a joint punct and an opening delimiter. Each
/// token spells at most its text and two more characters. A shorter run is
/// not written, and `written` is `out`.
SpelledRun spell_run(const Token* tokens, const Token* from, const Token* unspellable, RunText out);

}  // namespace zorv
