#include "names.h"

#include <cstddef>

namespace zorv::viewer {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The blocks and characters of what NFC changes in names, as the comment of
// `names.h` describes.
constexpr CodePointRange kNfcMayChange[] = {
    {0x0300, 0x036F},    // Combining Diacritical Marks
    {0x1AB0, 0x1AFF},    // Combining Diacritical Marks Extended
    {0x1DC0, 0x1DFF},    // Combining Diacritical Marks Supplement
    {0x20D0, 0x20FF},    // Combining Diacritical Marks for Symbols
    {0x2126, 0x2126},    // OHM SIGN
    {0x212A, 0x212B},    // KELVIN SIGN, ANGSTROM SIGN
    {0xF900, 0xFAFF},    // CJK Compatibility Ideographs
    {0xFE20, 0xFE2F},    // Combining Half Marks
    {0x2F800, 0x2FA1F},  // CJK Compatibility Ideographs Supplement
};

}  // namespace

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::optional<char32_t> code_point_nfc_may_change(std::string_view identifier) {
  for (std::size_t at = 0; at < identifier.size();) {
    const auto lead = static_cast<unsigned char>(identifier[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || at + length > identifier.size()) {
      at += length;
      continue;
    }
    char32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(identifier[at + k]) & 0x3F);
    at += length;
    for (const CodePointRange& range : kNfcMayChange) {
      if (code >= range.first && code <= range.last) return code;
    }
  }
  return std::nullopt;
}

}  // namespace zorv::viewer
