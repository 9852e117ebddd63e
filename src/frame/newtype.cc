#include "frame/newtype.h"

#include "frame/refusal.h"

namespace zorv {

std::optional<TokenStream> newtype_inner(const TypeDefinition& definition) {
  if (definition.kind != BodyKind::Struct || definition.fields.fields.size() != 1) return std::nullopt;
  switch (definition.fields.kind) {
    case FieldsKind::Unnamed:
      return copy_balanced(definition.input, definition.fields.fields.front().type);
    case FieldsKind::Named:
      refuse(
          "zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a "
          "tuple-style newtype, or submit a PR!");
    case FieldsKind::Unit:
      break;
  }
  return std::nullopt;
}

TokenStream required_newtype_inner(const TypeDefinition& definition) {
  std::optional<TokenStream> inner = newtype_inner(definition);
  if (!inner) refuse("This trait can only be derived for newtypes");
  return std::move(*inner);
}

}  // namespace zorv
