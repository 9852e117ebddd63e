// `Zero` and `One`: the identities of a tuple newtype, forwarded to its
// inner type.
#pragma once

#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream zero(const TypeDefinition& definition);
TokenStream one(const TypeDefinition& definition);

}  // namespace zorv
