#include "forwarding/unsigned.h"

#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {

TokenStream unsigned_(const TypeDefinition& definition) {
  static const Template kImpl("impl $Path::Unsigned for $Name {}");
  const ZorvTraits traits = ZorvTraits::read(definition);
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", definition.token(definition.name)},
  });
}

}  // namespace zorv
