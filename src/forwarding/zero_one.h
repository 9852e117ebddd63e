// `Zero` and `One`: the identities of a tuple newtype, forwarded to its
// inner type.
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream zero(Context& context, const TypeDefinition& definition);
TokenStream one(Context& context, const TypeDefinition& definition);

}  // namespace zorv
