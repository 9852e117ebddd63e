/*
 * Turns a single impl template into a derive's output: requires the inner type, reads the trait
 * path, then fills and wraps the template.
 */
#include "forwarding/forwarded_impl.h"

#include "frame/newtype.h"
#include "frame/zorv_traits.h"

namespace zorv {

TokenStream forwarded_impl(Context& context, const TypeDefinition& definition, const Template& impl) {
  const TokenStream inner = required_newtype_inner(context, definition);
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  // One check covers both calls above.
  if (context.failed()) return TokenStream(context.arena());
  return traits.wrap(context, impl,
                     {{"Path", traits.path()}, {"Name", definition.token(definition.name)}, {"Inner", inner}});
}

}  // namespace zorv
