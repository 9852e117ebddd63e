// The C interface's entry with the caller's allocator, for the tests that
// make allocations fail, and its encoding of an output, for the tests of the
// records it makes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi.h"
#include "syntax/context.h"
#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv {

/// `zorv_expand`, with every allocation of the call, the result's own
/// included, from `allocator`, which must outlive the result: `zorv_free`
/// gives the memory back to it. When an allocation fails the result is the
/// constant out-of-memory one.
const zorv_result* expand_records(std::uint32_t derive, std::uint32_t options, const zorv_token* records,
                                  std::size_t count, Text text, Allocator allocator);

/// An output as records, and the text they point into, in an arena.
struct OutputRecords {
  zorv_token* tokens = nullptr;
  std::size_t count = 0;
  Text text;
};

/// The records of `output`, an expansion of `input`: a copy record for
/// each tree that repeats an input tree, and with `spell_runs` a text record
/// for each run of at least `kShortestSpelledRun` sibling trees that can be
/// spelled. When there is no memory, or the texts would not fit the
/// records' offsets, the context says so and the records are empty.
OutputRecords encode_output(Context& context, TokenSlice output, TokenSlice input, bool spell_runs);

}  // namespace zorv
