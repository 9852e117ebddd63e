#include "conversions/primitives.h"

#include "frame/refusal.h"
#include "frame/variants.h"
#include "syntax/message.h"

namespace zorv {
void refuse_unless_unit_enum(const TypeDefinition& definition, std::string_view trait) {
  const std::string_view name = definition.token(definition.name).text;
  if (definition.kind != BodyKind::Enum) {
    refuse(build_message({"`", trait, "` can be applied only to enums and newtypes, ", name, " is neither"}));
  }
  if (const Variant* variant = first_variant_with_fields(definition)) {
    refuse(build_message({"`", trait, "` can be applied only to unitary enums and newtypes, ", name, "::",
                          definition.token(variant->ident).text, " is either struct or tuple"}));
  }
}

}  // namespace zorv
