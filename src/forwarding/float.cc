#include "forwarding/float.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

// How a method takes its operands and what it gives back.
enum class Shape : std::uint8_t {
  Constructor,   // no operand, returns `Self`
  Unary,         // `self`, returns `Self`
  Query,         // `self`, returns `$ReturnType` as the inner type gives it
  TwoOperand,    // `self` and `$Operand: Self`, returns `Self`
  Ternary,       // `self`, `a: Self` and `b: Self`, returns `Self`
  IntegerPower,  // `self` and an `i32`, returns `Self`
  Pair,          // `self`, returns `(Self, Self)`
};

const Template& method_template(Shape shape) {
  static const Template kConstructor(R"(
    #[inline]
    fn $Method() -> Self {
        $Name(<$Inner as $Path::Float>::$Method())
    }
  )");
  static const Template kUnary(R"(
    #[inline]
    fn $Method(self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0))
    }
  )");
  static const Template kQuery(R"(
    #[inline]
    fn $Method(self) -> $ReturnType {
        <$Inner as $Path::Float>::$Method(self.0)
    }
  )");
  static const Template kTwoOperand(R"(
    #[inline]
    fn $Method(self, $Operand: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, $Operand.0))
    }
  )");
  static const Template kTernary(R"(
    #[inline]
    fn $Method(self, a: Self, b: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, a.0, b.0))
    }
  )");
  static const Template kIntegerPower(R"(
    #[inline]
    fn $Method(self, n: i32) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, n))
    }
  )");
  static const Template kPair(R"(
    #[inline]
    fn $Method(self) -> (Self, Self) {
        let (x, y) = <$Inner as $Path::Float>::$Method(self.0);
        ($Name(x), $Name(y))
    }
  )");
  switch (shape) {
    case Shape::Constructor: return kConstructor;
    case Shape::Unary: return kUnary;
    case Shape::Query: return kQuery;
    case Shape::TwoOperand: return kTwoOperand;
    case Shape::Ternary: return kTernary;
    case Shape::IntegerPower: return kIntegerPower;
    case Shape::Pair: break;
  }
  return kPair;
}

struct FloatMethod {
  FloatMethod(std::string_view name, Shape shape, std::string_view detail = {})
      : name(name), shape(shape), detail(Template(detail).instantiate({})) {}

  std::string_view name;
  Shape shape;
  // What the shape leaves open, lexed once: the operand of a two-operand
  // method or the result type of a query. Empty for the other shapes.
  TokenStream detail;
};

// The methods in the order of the trait, which the impl keeps.
const std::vector<FloatMethod>& float_methods() {
  static const std::vector<FloatMethod> kMethods = {
      {"nan", Shape::Constructor},
      {"infinity", Shape::Constructor},
      {"neg_infinity", Shape::Constructor},
      {"neg_zero", Shape::Constructor},
      {"min_value", Shape::Constructor},
      {"min_positive_value", Shape::Constructor},
      {"max_value", Shape::Constructor},
      {"is_nan", Shape::Query, "bool"},
      {"is_infinite", Shape::Query, "bool"},
      {"is_finite", Shape::Query, "bool"},
      {"is_normal", Shape::Query, "bool"},
      {"classify", Shape::Query, "::core::num::FpCategory"},
      {"floor", Shape::Unary},
      {"ceil", Shape::Unary},
      {"round", Shape::Unary},
      {"trunc", Shape::Unary},
      {"fract", Shape::Unary},
      {"abs", Shape::Unary},
      {"signum", Shape::Unary},
      {"is_sign_positive", Shape::Query, "bool"},
      {"is_sign_negative", Shape::Query, "bool"},
      {"mul_add", Shape::Ternary},
      {"recip", Shape::Unary},
      {"powi", Shape::IntegerPower},
      {"powf", Shape::TwoOperand, "n"},
      {"sqrt", Shape::Unary},
      {"exp", Shape::Unary},
      {"exp2", Shape::Unary},
      {"ln", Shape::Unary},
      {"log", Shape::TwoOperand, "base"},
      {"log2", Shape::Unary},
      {"log10", Shape::Unary},
      {"max", Shape::TwoOperand, "other"},
      {"min", Shape::TwoOperand, "other"},
      {"abs_sub", Shape::TwoOperand, "other"},
      {"cbrt", Shape::Unary},
      {"hypot", Shape::TwoOperand, "other"},
      {"sin", Shape::Unary},
      {"cos", Shape::Unary},
      {"tan", Shape::Unary},
      {"asin", Shape::Unary},
      {"acos", Shape::Unary},
      {"atan", Shape::Unary},
      {"atan2", Shape::TwoOperand, "other"},
      {"sin_cos", Shape::Pair},
      {"exp_m1", Shape::Unary},
      {"ln_1p", Shape::Unary},
      {"sinh", Shape::Unary},
      {"cosh", Shape::Unary},
      {"tanh", Shape::Unary},
      {"asinh", Shape::Unary},
      {"acosh", Shape::Unary},
      {"atanh", Shape::Unary},
      {"integer_decode", Shape::Query, "(u64, i16, i8)"},
      {"epsilon", Shape::Constructor},
      {"to_degrees", Shape::Unary},
      {"to_radians", Shape::Unary},
  };
  return kMethods;
}

}  // namespace

TokenStream float_(const TypeDefinition& definition) {
  static const Template kImpl("impl $Path::Float for $Name { $Methods }");
  const TokenStream inner = required_newtype_inner(definition);
  const ZorvTraits traits = ZorvTraits::read(definition);
  const Token& name = definition.token(definition.name);
  // A shape leaves open at most one of `$Operand` and `$ReturnType`.
  const auto bindings = [&](const FloatMethod& method, const Token& method_name) {
    return std::array<Binding, 6>{{
        {"Path", traits.path()},
        {"Name", name},
        {"Inner", inner},
        {"Method", method_name},
        {"Operand", method.detail},
        {"ReturnType", method.detail},
    }};
  };
  std::size_t methods_size = 0;
  for (const FloatMethod& method : float_methods()) {
    methods_size += method_template(method.shape).size(bindings(method, Token::ident(method.name)));
  }
  const auto methods = [&](TokenStream& out) {
    for (const FloatMethod& method : float_methods()) {
      const Token method_name = Token::ident(method.name);
      method_template(method.shape).instantiate_into(out, bindings(method, method_name));
    }
  };
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Methods", Splice(methods, methods_size)},
  });
}

}  // namespace zorv
