/*
 * Emits an empty marker impl from the trait path and the type's name.
 */
#include "forwarding/unsigned.h"

#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {

TokenStream unsigned_(Context& context, const TypeDefinition& definition) {
  // There is no `$Inner` here, so no newtype shape has to be required.
  static constexpr auto kImpl = ZORV_TEMPLATE(unsigned_impl, "impl $Path::Unsigned for $Name {}");
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  if (context.failed()) return TokenStream(context.arena());
  return traits.wrap(context, kImpl, {{"Path", traits.path()}, {"Name", definition.token(definition.name)}});
}

}  // namespace zorv
