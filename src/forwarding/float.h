// `Float`: the whole floating-point interface of a tuple newtype, forwarded
// to its inner type.
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// One impl of 57 methods, always the same ones in the same order. Named
/// with a trailing underscore because `float` is a C++ keyword.
TokenStream float_(Context& context, const TypeDefinition& definition);

}  // namespace zorv
