// `Signed`: the sign methods of a tuple newtype, forwarded to its inner
// type. `Unsigned`, a marker for any type, has a file of its own.
//
// `signed` is a C++ keyword, hence the trailing underscore.
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream signed_(Context& context, const TypeDefinition& definition);

}  // namespace zorv
