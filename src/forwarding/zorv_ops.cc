#include "forwarding/zorv_ops.h"

#include <string_view>

#include "frame/newtype.h"
#include "syntax/template.h"

namespace zorv {
namespace {

struct Operator {
  std::string_view trait;   // `Add`
  std::string_view method;  // `add`
};

constexpr Operator kOperators[] = {
    {"Add", "add"}, {"Sub", "sub"}, {"Mul", "mul"}, {"Div", "div"}, {"Rem", "rem"},
};

}  // namespace

TokenStream zorv_ops(const TypeDefinition& definition) {
  static const Template kImpl(R"(
    impl ::core::ops::$OpTrait for $Name {
        type Output = Self;
        #[inline]
        fn $OpMethod(self, other: Self) -> Self {
            $Name(<$Inner as ::core::ops::$OpTrait>::$OpMethod(self.0, other.0))
        }
    }
  )");
  const TokenStream inner = required_newtype_inner(definition);
  const Rows impls({{"Name", definition.token(definition.name)}, {"Inner", inner}}, kOperators,
                   [](const Operator& op, RowWriter& write) {
                     write(kImpl, {{"OpTrait", Token::ident(op.trait)}, {"OpMethod", Token::ident(op.method)}});
                   });
  return impls.instantiate();
}

}  // namespace zorv
