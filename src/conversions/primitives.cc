#include "conversions/primitives.h"

#include <string>

#include "frame/refusal.h"
#include "frame/variants.h"

namespace zorv {
namespace {

[[noreturn]] void refuse_shape(std::string_view trait, const std::string& accepted_and_found) {
  refuse("`" + std::string(trait) + "` can be applied only to " + accepted_and_found);
}

}  // namespace

void refuse_unless_unit_enum(const TypeDefinition& definition, std::string_view trait) {
  const std::string_view name = definition.token(definition.name).text;
  if (definition.kind != BodyKind::Enum) {
    refuse_shape(trait, "enums and newtypes, " + std::string(name) + " is neither");
  }
  if (const Variant* variant = first_variant_with_fields(definition)) {
    refuse_shape(trait, "unitary enums and newtypes, " + std::string(name) +
                            "::" + std::string(definition.token(variant->ident).text) + " is either struct or tuple");
  }
}

}  // namespace zorv
