#include "forwarding/zorv_ops.h"

#include <cstddef>

#include "frame/newtype.h"
#include "syntax/template.h"

namespace zorv {
namespace {

struct Operator {
  Text trait;   // `Add`
  Text method;  // `add`
};

constexpr Operator kOperators[] = {
    {"Add", "add"}, {"Sub", "sub"}, {"Mul", "mul"}, {"Div", "div"}, {"Rem", "rem"},
};

}  // namespace

TokenStream zorv_ops(Context& context, const TypeDefinition& definition) {
  static constexpr auto kImpl = ZORV_TEMPLATE(zorv_ops_impl, R"(
    impl ::core::ops::$OpTrait for $Name {
        type Output = Self;
        #[inline]
        fn $OpMethod(self, other: Self) -> Self {
            $Name(<$Inner as ::core::ops::$OpTrait>::$OpMethod(self.0, other.0))
        }
    }
  )");
  const TokenStream inner = required_newtype_inner(context, definition);
  TokenStream impls(context.arena());
  if (context.failed()) return impls;
  // Room for all five impls at once, each the inner type and fewer than 80
  // tokens besides, so that the stream never copies itself as it grows: the
  // inner type may be as long as the input.
  constexpr std::size_t kImplTokens = 80;
  impls.reserve((sizeof(kOperators) / sizeof(kOperators[0])) * (inner.size() + kImplTokens));
  for (const Operator& op : kOperators) {
    kImpl.instantiate_into(context, impls,
                           {{"OpTrait", Token::ident(op.trait)},
                            {"OpMethod", Token::ident(op.method)},
                            {"Name", definition.token(definition.name)},
                            {"Inner", inner}});
  }
  return impls;
}

}  // namespace zorv
