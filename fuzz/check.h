// The invariants that every expansion keeps, whatever its input. A fuzz
// target that finds one broken prints what broke and aborts, which libFuzzer
// reports as a crash with the input that caused it.
#pragma once

#include <cstdint>

#include "record_bytes.h"

namespace zorv::fuzz {

/// Expands `input` with every derive number, and a few that no derive has,
/// through the C interface, and checks each result:
/// - a result is tokens, a refusal or (only for records that do not form a
///   token stream) a malformed-input report, never an internal failure; the
///   last two carry a non-empty message and no tokens;
/// - output records are balanced groups, their spans are the call site or
///   an input index, a copy record points at an input token that is not a
///   closing delimiter, and every other record's text lies in the result's
///   text: one punctuation character, one literal that lexes as itself, or
///   an identifier (which the host's constructor checks: a `zorv_traits`
///   value becomes one as it is), in UTF-8 when the input text was;
/// - when the input does not parse, every derive's output is the same
///   `compile_error!` invocations, one per parse diagnostic, spanned at the
///   diagnostic;
/// - expanding again gives the same bytes.
void check_every_derive(const FuzzRecords& input, std::uint32_t seed);

}  // namespace zorv::fuzz
