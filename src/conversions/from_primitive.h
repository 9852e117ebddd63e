// `FromPrimitive`: a value from a primitive number, for a field-less enum
// (the variant whose discriminant equals the number) or a tuple newtype
// (the inner type's conversion, wrapped).
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream from_primitive(Context& context, const TypeDefinition& definition);

}  // namespace zorv
