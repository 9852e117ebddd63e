// `Signed` and `Unsigned`: the sign traits. `Signed` forwards a tuple
// newtype's sign methods to its inner type; `Unsigned` is a marker that any
// type definition may carry.
//
// `signed` and `unsigned` are C++ keywords, hence the trailing underscores.
#pragma once

#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

TokenStream signed_(const TypeDefinition& definition);

/// An empty impl. It never looks at the body, so every struct, enum and
/// union gets one; only the `zorv_traits` attribute can refuse it.
TokenStream unsigned_(const TypeDefinition& definition);

}  // namespace zorv
