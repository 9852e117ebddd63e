// `ZorvCast`: building a tuple newtype from any primitive-convertible value,
// forwarded to its inner type.
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream zorv_cast(Context& context, const TypeDefinition& definition);

}  // namespace zorv
