// Test helpers: token streams as the C interface's records, and its results.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "abi.h"
#include "expand.h"
#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv::testing {

struct Records {
  std::vector<zorv_token> tokens;
  std::string text;
};

/// The records of `stream`, as the bridge makes them.
Records records_of(TokenSlice stream);

struct ResultDeleter {
  void operator()(const zorv_result* result) const { zorv_free(result); }
};
using Result = std::unique_ptr<const zorv_result, ResultDeleter>;

Result expand_records(Derive derive, const Records& records, std::uint32_t options = 0);
/// With every allocation of the call from `allocator`, which must outlive
/// the result.
Result expand_records(Derive derive, const Records& records, std::uint32_t options, Allocator allocator);

/// The records of a result, with every TEXT record lexed back into the
/// call-site tokens that it spells.
Records unspelled(const zorv_result& result);

/// One line per record: its kind, detail, span and text.
std::string listing(const Records& records);

/// Whether the records of `a` and `b` are the same, text for text.
bool same_records(const Records& a, const Records& b);

/// The result's text: its message, or the texts of its records.
std::string text_of(const zorv_result& result);

/// The text of the output record at `index`.
std::string_view record_text(const zorv_result& result, std::size_t index);

/// The status, records and text of a result, byte for byte.
std::string encoded(const zorv_result& result);

}  // namespace zorv::testing
