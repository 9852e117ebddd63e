// Diagnostic messages, put together from their parts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zorv {

/// The parts one after the other, in one string of the right size. Messages
/// are built through this one function, defined out of line, rather than
/// chains of `std::string` concatenations, each of which the compiler
/// expands in place.
std::string build_message(std::initializer_list<std::string_view> parts);

}  // namespace zorv
