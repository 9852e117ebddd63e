// `Unsigned`: the marker trait of unsigned numbers, which any type may
// carry: an empty impl. It never looks at the body, so every struct, enum
// and union gets one; only the `zorv_traits` attribute can refuse it.
//
// `unsigned` is a C++ keyword, hence the trailing underscore.
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream unsigned_(Context& context, const TypeDefinition& definition);

}  // namespace zorv
