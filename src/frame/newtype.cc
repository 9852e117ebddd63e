#include "frame/newtype.h"

#include "frame/refusal.h"

namespace zorv {

TokenStream newtype_inner(const TypeDefinition& definition) {
  if (definition.kind != BodyKind::Struct || definition.fields.count != 1) return {};
  switch (definition.fields.kind) {
    case FieldsKind::Unnamed:
      return copy_balanced(definition.input, definition.field(definition.fields, 0).type);
    case FieldsKind::Named:
      refuse(
          "zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a "
          "tuple-style newtype, or submit a PR!");
    case FieldsKind::Unit:
      break;
  }
  return {};
}

TokenStream required_newtype_inner(const TypeDefinition& definition) {
  TokenStream inner = newtype_inner(definition);
  if (inner.empty()) refuse("This trait can only be derived for newtypes");
  return inner;
}

}  // namespace zorv
