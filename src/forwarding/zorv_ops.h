// `ZorvOps`: the five arithmetic operators of a tuple newtype, forwarded to
// its inner type.
#pragma once

#include "syntax/context.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// Impls of `::core::ops::{Add, Sub, Mul, Div, Rem}`, in that order. They
/// name only standard paths, so the type's attributes are never read and
/// the output is never wrapped.
TokenStream zorv_ops(Context& context, const TypeDefinition& definition);

}  // namespace zorv
