// The variants of an enum, as the derives that serve only field-less enums
// see them.
#pragma once

#include <cstddef>

#include "syntax/context.h"
#include "syntax/template.h"
#include "syntax/token.h"
#include "syntax/type_definition.h"

namespace zorv {

/// The first variant, in declaration order, that has a field list, or null
/// when there is none. A field list counts even when it is empty: `A()` and
/// `A {}` are no unit variants.
const Variant* first_variant_with_fields(const TypeDefinition& definition);

/// `row` instantiated for each variant in declaration order, with
/// `$Variant` bound to the variant's name and the rest to `shared`: the
/// clauses or arms that an enum's impl binds.
template <std::size_t N>
TokenStream variant_rows(Context& context, const TypeDefinition& definition, const Template& row,
                         const Binding (&shared)[N]) {
  TokenStream rows(context.arena());
  Binding bindings[N + 1];
  for (std::size_t i = 0; i < N; ++i) bindings[i] = shared[i];
  for (const Variant& variant : definition.variants) {
    if (context.failed()) break;
    bindings[N] = Binding{"Variant", definition.token(variant.ident)};
    row.instantiate_into(context, rows, bindings);
    // Every row is as long as the first, so the first tells the room that
    // all of them take, and the stream is not copied as it grows.
    if (&variant == definition.variants.begin()) rows.reserve(rows.size() * definition.variants.size());
  }
  return rows;
}

}  // namespace zorv
