/*
 * Picks the inner type by shape: anything but a struct with one field yields an empty stream, and
 * the kind of the field list decides the rest. Refusals are recorded in the context while a stream
 * is still returned, so callers must check `context.failed()`.
 */
#include "frame/newtype.h"

namespace zorv {

TokenStream newtype_inner(Context& context, const TypeDefinition& definition) {
  TokenStream inner(context.arena());
  if (definition.kind != BodyKind::Struct || definition.fields.count != 1) return inner;
  switch (definition.fields.kind) {
    case FieldsKind::Unnamed:
      // Index 0 is valid because the count was checked above.
      copy_balanced(definition.input, definition.field(definition.fields, 0).type, inner);
      break;
    case FieldsKind::Named:
      context.refuse(
          "zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a "
          "tuple-style newtype, or submit a PR!");
      break;
    case FieldsKind::Unit:
      break;
  }
  return inner;
}

TokenStream required_newtype_inner(Context& context, const TypeDefinition& definition) {
  TokenStream inner = newtype_inner(context, definition);
  if (inner.empty()) context.refuse("This trait can only be derived for newtypes");
  return inner;
}

}  // namespace zorv
