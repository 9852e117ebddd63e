/*
 * Generates the `Signed` impl of a tuple newtype by filling one template with the trait path, the
 * type's name and its inner type.
 */
#include "forwarding/sign.h"

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {

TokenStream signed_(Context& context, const TypeDefinition& definition) {
  // Spelled `<$Inner as $Path::Signed>::abs`, a call reaches the trait's method even where the
  // inner type has an inherent one of that name, as `f64` does.
  static constexpr Template kImpl(R"(
    impl $Path::Signed for $Name {
        #[inline]
        fn abs(&self) -> Self {
            $Name(<$Inner as $Path::Signed>::abs(&self.0))
        }
        #[inline]
        fn abs_sub(&self, other: &Self) -> Self {
            $Name(<$Inner as $Path::Signed>::abs_sub(&self.0, &other.0))
        }
        #[inline]
        fn signum(&self) -> Self {
            $Name(<$Inner as $Path::Signed>::signum(&self.0))
        }
        #[inline]
        fn is_positive(&self) -> bool {
            <$Inner as $Path::Signed>::is_positive(&self.0)
        }
        #[inline]
        fn is_negative(&self) -> bool {
            <$Inner as $Path::Signed>::is_negative(&self.0)
        }
    }
  )");
  // Comes before the attribute is read, so a wrong shape is refused first.
  const TokenStream inner = required_newtype_inner(context, definition);
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  if (context.failed()) return TokenStream(context.arena());
  return traits.wrap(context, kImpl,
                     {{"Path", traits.path()}, {"Name", definition.token(definition.name)}, {"Inner", inner}});
}

}  // namespace zorv
