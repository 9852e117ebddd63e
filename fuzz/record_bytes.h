// The byte format in which the records fuzzer receives its token streams,
// and its encoder for seeds.
//
// Byte 0 chooses the mode; then each record is a kind byte, a detail byte, a
// length byte and that many bytes of text.
//
// - Repaired mode (bit 0 clear) turns any bytes into a well-formed stream:
//   kinds are taken modulo five, punctuation is mapped onto punctuation
//   characters, empty texts get one, a close record takes the delimiter of
//   the innermost open group (and is dropped when none is open), and groups
//   still open at the end are closed.
// - Raw mode (bit 0 set) passes kind and detail bytes through unchanged and
//   lets a kind byte with bit 7 set take its text offset and length from the
//   next eight bytes, so the core sees records that lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "abi.h"
#include "syntax/small_types.h"
#include "syntax/token.h"

namespace zorv::fuzz {

struct FuzzRecords {
  std::vector<zorv_token> records;
  std::string text;
  /// Repaired mode: the records form a token stream, which `stream` holds
  /// with every token spanned at its own index. Its texts view the bytes it
  /// was decoded from (or static strings), not `text`, and it lives in an
  /// arena of its own, so it stays valid when the value moves.
  bool well_formed = false;
  std::unique_ptr<Arena> arena = std::make_unique<Arena>();
  TokenStream stream{*arena};
};

FuzzRecords decode_fuzz_bytes(const std::uint8_t* data, std::size_t size);

/// The repaired-mode bytes of `tokens`; texts longer than 255 bytes are cut.
std::string encode_fuzz_bytes(TokenSlice tokens);

/// The records of a well-formed stream, as the bridge makes them.
FuzzRecords records_of(TokenSlice tokens);

}  // namespace zorv::fuzz
