// What the forwarding derives whose impl is one template share.
#pragma once

#include "syntax/context.h"
#include "syntax/template.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// `impl` instantiated with `$Path`, `$Name` and `$Inner` and wrapped, for a
/// tuple newtype: the inner type is required and the trait-crate path read
/// after it, so that a shape the derive does not serve is refused before a
/// malformed attribute; an empty stream when either refuses.
TokenStream forwarded_impl(Context& context, const TypeDefinition& definition, const Template& impl);

}  // namespace zorv
