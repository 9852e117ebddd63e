#include "forwarding/zorv_ops.h"

#include <array>
#include <cstddef>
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
  const auto bindings = [&](const Token& trait, const Token& method) {
    return std::array<Binding, 4>{{
        {"Name", definition.token(definition.name)},
        {"Inner", inner},
        {"OpTrait", trait},
        {"OpMethod", method},
    }};
  };
  std::size_t size = 0;
  for (const Operator& op : kOperators) size += kImpl.size(bindings(Token::ident(op.trait), Token::ident(op.method)));
  TokenStream impls;
  impls.reserve(size);
  for (const Operator& op : kOperators) {
    const Token trait = Token::ident(op.trait);
    const Token method = Token::ident(op.method);
    kImpl.instantiate_into(impls, bindings(trait, method));
  }
  return impls;
}

}  // namespace zorv
