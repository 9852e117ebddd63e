/*
 * Scans the variants in order and returns the first whose fields are not `Unit`.
 */
#include "frame/variants.h"

namespace zorv {

const Variant* first_variant_with_fields(const TypeDefinition& definition) {
  for (const Variant& variant : definition.variants) {
    if (variant.fields.kind != FieldsKind::Unit) return &variant;
  }
  return nullptr;
}

}  // namespace zorv
