// Names as the compiler sees them: it normalises every identifier to NFC.
//
// Telling exactly what NFC changes takes the Unicode Character Database's
// decompositions, compositions and combining classes, which are not the
// viewer's to carry. What it can tell without them is whether a name holds
// a character of the kinds that NFC changes in names: a combining mark of
// the blocks whose marks compose with Latin, Greek and Cyrillic letters
// (`e` followed by U+0301 becomes `é`), or a character that NFC always
// replaces by another (the Ohm, Kelvin and Angstrom signs, the CJK
// compatibility ideographs). The viewer then warns that the compiler may
// spell the name otherwise, rather than spell it so itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::viewer {

/// The first code point of `identifier`, which must be UTF-8, that NFC may
/// compose with the one before it or replace.
std::optional<char32_t> code_point_nfc_may_change(std::string_view identifier);

/// Appends the UTF-8 encoding of `code`, a Unicode scalar value.
void append_utf8(std::string& out, char32_t code);

}  // namespace zorv::viewer
