// Whether a text makes an identifier, by the host's rules.
//
// The host's identifier constructor, `proc_macro::Ident::new`, accepts an
// identifier or keyword by the language's XID rules (`_` and `$crate`
// included, a raw `r#x` not), after normalising the text to NFC, and refuses
// anything else with a panic. The core refuses a text here only when the
// host surely refuses it, with the host's own words: where it cannot tell
// (a code point that normalisation may change, or one that its Unicode data
// does not know), it lets the text through, and the host decides when the
// bridge makes the identifier.
#pragma once

#include "syntax/small_types.h"

namespace zorv {

/// The host's message for refusing `text` as an identifier,
/// "`\"TEXT\"` is not a valid identifier" with the text quoted as the host's
/// `{:?}` quotes a string, in the arena; empty when the host may accept the
/// text, and when there is no memory, which the arena then says.
Text identifier_refusal(Arena& arena, Text text);

}  // namespace zorv
