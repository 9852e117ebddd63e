// Generated tokens as indented Rust text, for when rustfmt is not at hand.
#pragma once

#include <string>

#include "syntax/token.h"

namespace zorv::viewer {

/// Renders `tokens` as Rust laid out the way rustfmt lays out the code the
/// derives generate: a line break after every `{`, `;`, `}` and attribute
/// and after a `,` between braces, four spaces of indentation per brace
/// group, and spaces between tokens as Rust is usually written. Long lines
/// are not wrapped. Every line ends with a newline.
std::string print_rust(TokenSlice tokens);

}  // namespace zorv::viewer
