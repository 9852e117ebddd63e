// The C interface's entry with the caller's allocator, for the tests that
// make allocations fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi.h"
#include "syntax/small_types.h"

namespace zorv {

/// `zorv_expand`, with every allocation of the call, the result's own
/// included, from `allocator`, which must outlive the result: `zorv_free`
/// gives the memory back to it. When an allocation fails the result is the
/// constant out-of-memory one.
const zorv_result* expand_records(std::uint32_t derive, std::uint32_t options, const zorv_token* records,
                                  std::size_t count, Text text, Allocator allocator);

}  // namespace zorv
