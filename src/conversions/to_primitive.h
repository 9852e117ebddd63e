// `ToPrimitive`: a primitive number from a value, for a field-less enum (its
// discriminant) or a tuple newtype (the inner value's conversion).
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream to_primitive(Context& context, const TypeDefinition& definition);

}  // namespace zorv
