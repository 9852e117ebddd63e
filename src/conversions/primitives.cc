/*
 * Accepts only an enum whose variants all lack fields and records a refusal in the context for
 * anything else. It returns nothing, so the caller must ask `context.failed()` before it builds an
 * impl.
 */
#include "conversions/primitives.h"

#include "frame/variants.h"
#include "syntax/message.h"

namespace zorv {

void refuse_unless_unit_enum(Context& context, const TypeDefinition& definition, Text trait) {
  const Text name = definition.token(definition.name).text;
  if (definition.kind != BodyKind::Enum) {
    context.refuse(build_message(context.arena(),
                                 {"`", trait, "` can be applied only to enums and newtypes, ", name, " is neither"}));
    return;
  }
  // An enum without variants passes, as there is no variant to name.
  if (const Variant* variant = first_variant_with_fields(definition)) {
    context.refuse(build_message(context.arena(), {"`", trait, "` can be applied only to unitary enums and newtypes, ",
                                                   name, "::", definition.token(variant->ident).text,
                                                   " is either struct or tuple"}));
  }
}

}  // namespace zorv
