// Output records for the host, with runs of call-site tokens spelled as
// Rust text.
//
// The host makes tokens from a text with one call into its own lexer, which
// costs it much less than taking the same tokens one record at a time. Only
// what a text says exactly goes into a run: whole token trees whose every
// token takes the call site's span, in visible delimiters, and no joint punct
// whose jointness the text could not keep.
#pragma once

#include <cstddef>

#include "abi.h"
#include "syntax/context.h"
#include "syntax/small_types.h"

namespace zorv {

/// Runs of fewer sibling records stay records: below this, one more call into
/// the host costs more than the records it saves.
inline constexpr std::size_t kShortestSpelledRun = 8;

/// Replaces every run of at least `kShortestSpelledRun` sibling records of
/// call-site trees among the `count` records at `records` with one ZORV_TEXT
/// record, whose text spells them: each token followed by a space but a
/// joint punct and an opening delimiter. `text` holds the records' texts; it
/// becomes a text in the context's arena that holds them and then the
/// spelled ones. The records that remain move up in place; returns how many
/// there are. When there is no memory, or the texts would not fit the
/// records' offsets, the context says so and the records are to be dropped.
std::size_t spell_call_site_runs(Context& context, zorv_token* records, std::size_t count, Text& text);

}  // namespace zorv
