// The inner type of a tuple newtype, `$Inner` in the templates.
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// The type of the one field of a tuple struct with exactly one field, as the
/// user wrote it and with its spans; empty for any other shape, since no type
/// is. Refuses a struct with exactly one named field, which is a newtype we
/// cannot serve.
TokenStream newtype_inner(Context& context, const TypeDefinition& definition);

/// `newtype_inner` for the derives that serve nothing but newtypes: refuses
/// every shape without an inner type.
TokenStream required_newtype_inner(Context& context, const TypeDefinition& definition);

}  // namespace zorv
