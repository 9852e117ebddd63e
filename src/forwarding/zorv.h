// `Zorv`: radix parsing of a tuple newtype, forwarded to its inner type,
// whose error type it keeps.
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream zorv(Context& context, const TypeDefinition& definition);

}  // namespace zorv
