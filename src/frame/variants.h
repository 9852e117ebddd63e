// The variants of an enum, as the derives that serve only field-less enums
// see them.
#pragma once

#include "syntax/type_definition.h"

namespace zorv {

/// The first variant, in declaration order, that has a field list, or null
/// when there is none. A field list counts even when it is empty: `A()` and
/// `A {}` are no unit variants.
const Variant* first_variant_with_fields(const TypeDefinition& definition);

}  // namespace zorv
