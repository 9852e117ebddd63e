// Arbitrary bytes as flat token records (see record_bytes.h), well-formed
// or not, through every derive of the C interface.
#include <cstddef>
#include <cstdint>

#include "check.h"
#include "record_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zorv::fuzz::FuzzRecords input = zorv::fuzz::decode_fuzz_bytes(data, size);
  zorv::fuzz::check_every_derive(input, static_cast<std::uint32_t>(size));
  return 0;
}
