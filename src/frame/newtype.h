// The inner type of a tuple newtype, `$Inner` in the templates.
#pragma once

#include <optional>

#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// The type of the one field of a tuple struct with exactly one field, as the
/// user wrote it and with its spans; nothing for any other shape. Refuses a
/// struct with exactly one named field, which is a newtype we cannot serve.
std::optional<TokenStream> newtype_inner(const TypeDefinition& definition);

/// `newtype_inner` for the derives that serve nothing but newtypes: refuses
/// every shape without an inner type.
TokenStream required_newtype_inner(const TypeDefinition& definition);

}  // namespace zorv
