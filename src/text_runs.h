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
#include <cstdint>

#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv {

/// Runs of fewer sibling records stay records: below this, one more call into
/// the host costs more than the records it saves.
inline constexpr std::size_t kShortestSpelledRun = 8;

/// For every token of `output` that starts a tree that a text can spell
/// whole, the index after that tree; 0 for the others. Null when there is no
/// memory. A tree can be spelled when every token of it takes the call
/// site's span, its groups are visible, and each joint punct in it comes
/// before a punct, which the text then joins as it joined them (`::`, `->`),
/// or is a lifetime's tick before its name, which is no raw identifier; `/`
/// never joins `/` or `*`, which would open a comment.
const std::uint32_t* spellable_tree_ends(Arena& arena, TokenSlice output);

/// Writes the tokens from `first` to `last`, which can be spelled, as Rust
/// text at `out`, and returns where it ends: each token followed by a space
/// but a joint punct and an opening delimiter, so that the host's lexer
/// gives back the same tokens with the same spacing. Each token takes at
/// most its text and two more characters.
char* spell_tokens(const Token* first, const Token* last, char* out);

}  // namespace zorv
