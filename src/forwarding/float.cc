#include "forwarding/float.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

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

// What a shape leaves open: the operand of a two-operand method or the
// result type of a query. `None` for the other shapes.
enum class Detail : std::uint8_t { None, Bool, FpCategory, IntegerDecode, N, Base, Other };

struct FloatMethod {
  std::string_view name;
  Shape shape;
  Detail detail;
};

// The methods in the order of the trait, which the impl keeps.
constexpr FloatMethod kFloatMethods[] = {
    {"nan", Shape::Constructor, Detail::None},
    {"infinity", Shape::Constructor, Detail::None},
    {"neg_infinity", Shape::Constructor, Detail::None},
    {"neg_zero", Shape::Constructor, Detail::None},
    {"min_value", Shape::Constructor, Detail::None},
    {"min_positive_value", Shape::Constructor, Detail::None},
    {"max_value", Shape::Constructor, Detail::None},
    {"is_nan", Shape::Query, Detail::Bool},
    {"is_infinite", Shape::Query, Detail::Bool},
    {"is_finite", Shape::Query, Detail::Bool},
    {"is_normal", Shape::Query, Detail::Bool},
    {"classify", Shape::Query, Detail::FpCategory},
    {"floor", Shape::Unary, Detail::None},
    {"ceil", Shape::Unary, Detail::None},
    {"round", Shape::Unary, Detail::None},
    {"trunc", Shape::Unary, Detail::None},
    {"fract", Shape::Unary, Detail::None},
    {"abs", Shape::Unary, Detail::None},
    {"signum", Shape::Unary, Detail::None},
    {"is_sign_positive", Shape::Query, Detail::Bool},
    {"is_sign_negative", Shape::Query, Detail::Bool},
    {"mul_add", Shape::Ternary, Detail::None},
    {"recip", Shape::Unary, Detail::None},
    {"powi", Shape::IntegerPower, Detail::None},
    {"powf", Shape::TwoOperand, Detail::N},
    {"sqrt", Shape::Unary, Detail::None},
    {"exp", Shape::Unary, Detail::None},
    {"exp2", Shape::Unary, Detail::None},
    {"ln", Shape::Unary, Detail::None},
    {"log", Shape::TwoOperand, Detail::Base},
    {"log2", Shape::Unary, Detail::None},
    {"log10", Shape::Unary, Detail::None},
    {"max", Shape::TwoOperand, Detail::Other},
    {"min", Shape::TwoOperand, Detail::Other},
    {"abs_sub", Shape::TwoOperand, Detail::Other},
    {"cbrt", Shape::Unary, Detail::None},
    {"hypot", Shape::TwoOperand, Detail::Other},
    {"sin", Shape::Unary, Detail::None},
    {"cos", Shape::Unary, Detail::None},
    {"tan", Shape::Unary, Detail::None},
    {"asin", Shape::Unary, Detail::None},
    {"acos", Shape::Unary, Detail::None},
    {"atan", Shape::Unary, Detail::None},
    {"atan2", Shape::TwoOperand, Detail::Other},
    {"sin_cos", Shape::Pair, Detail::None},
    {"exp_m1", Shape::Unary, Detail::None},
    {"ln_1p", Shape::Unary, Detail::None},
    {"sinh", Shape::Unary, Detail::None},
    {"cosh", Shape::Unary, Detail::None},
    {"tanh", Shape::Unary, Detail::None},
    {"asinh", Shape::Unary, Detail::None},
    {"acosh", Shape::Unary, Detail::None},
    {"atanh", Shape::Unary, Detail::None},
    {"integer_decode", Shape::Query, Detail::IntegerDecode},
    {"epsilon", Shape::Constructor, Detail::None},
    {"to_degrees", Shape::Unary, Detail::None},
    {"to_radians", Shape::Unary, Detail::None},
};

using MethodNames = std::array<Token, std::size(kFloatMethods)>;

MethodNames method_names() {
  MethodNames names;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = Token::ident(kFloatMethods[i].name);
  return names;
}

// The shapes' templates, in the order of `Shape`, the details' tokens, in
// the order of `Detail`, and the methods' names, made together into one
// static, so that the methods find them without a check each, and a name
// is copied from a token made long before rather than just now.
struct Lexed {
  std::array<Template, 7> shapes;
  std::array<TokenStream, 7> details;
  MethodNames names;

  TokenSlice detail(Detail detail) const { return details[static_cast<std::size_t>(detail)]; }
};

const Lexed& lexed() {
  static const Lexed kLexed{
      {
          // Shape::Constructor
          Template(R"(
    #[inline]
    fn $Method() -> Self {
        $Name(<$Inner as $Path::Float>::$Method())
    }
  )"),
          // Shape::Unary
          Template(R"(
    #[inline]
    fn $Method(self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0))
    }
  )"),
          // Shape::Query
          Template(R"(
    #[inline]
    fn $Method(self) -> $ReturnType {
        <$Inner as $Path::Float>::$Method(self.0)
    }
  )"),
          // Shape::TwoOperand
          Template(R"(
    #[inline]
    fn $Method(self, $Operand: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, $Operand.0))
    }
  )"),
          // Shape::Ternary
          Template(R"(
    #[inline]
    fn $Method(self, a: Self, b: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, a.0, b.0))
    }
  )"),
          // Shape::IntegerPower
          Template(R"(
    #[inline]
    fn $Method(self, n: i32) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, n))
    }
  )"),
          // Shape::Pair
          Template(R"(
    #[inline]
    fn $Method(self) -> (Self, Self) {
        let (x, y) = <$Inner as $Path::Float>::$Method(self.0);
        ($Name(x), $Name(y))
    }
  )"),
      },
      {
          TokenStream(),
          Template("bool").instantiate({}),
          Template("::core::num::FpCategory").instantiate({}),
          Template("(u64, i16, i8)").instantiate({}),
          Template("n").instantiate({}),
          Template("base").instantiate({}),
          Template("other").instantiate({}),
      },
      method_names(),
  };
  return kLexed;
}


}  // namespace

TokenStream float_(const TypeDefinition& definition) {
  static const Template kImpl("impl $Path::Float for $Name { $Methods }");
  const TokenStream inner = required_newtype_inner(definition);
  const ZorvTraits traits = ZorvTraits::read(definition);
  const Token& name = definition.token(definition.name);
  const Lexed& lexed_once = lexed();
  // Every method binds the same names, so each shape finds its bindings
  // once; a method changes only the tokens of the last three. A shape leaves
  // open at most one of `$Operand` and `$ReturnType`.
  std::array<Binding, 6> bindings{{
      {"Path", traits.path()},
      {"Name", name},
      {"Inner", inner},
      {"Method", TokenSlice()},
      {"Operand", TokenSlice()},
      {"ReturnType", TokenSlice()},
  }};
  const auto shapes = std::apply(
      [&](const auto&... shape) { return std::array<Template::Bound, sizeof...(shape)>{{shape.bind(bindings)...}}; },
      lexed_once.shapes);
  Binding& method_name = bindings[3];
  Binding& operand = bindings[4];
  Binding& return_type = bindings[5];
  const auto bind_method = [&](std::size_t i) -> const Template::Bound& {
    const FloatMethod& method = kFloatMethods[i];
    method_name.tokens = lexed_once.names[i];
    operand.tokens = lexed_once.detail(method.detail);
    return_type.tokens = lexed_once.detail(method.detail);
    return shapes[static_cast<std::size_t>(method.shape)];
  };
  std::size_t methods_size = 0;
  for (std::size_t i = 0; i < std::size(kFloatMethods); ++i) methods_size += bind_method(i).size();
  const auto methods = [&](TokenStream& out) {
    for (std::size_t i = 0; i < std::size(kFloatMethods); ++i) bind_method(i).instantiate_into(out);
  };
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Methods", Splice(methods, methods_size)},
  });
}

}  // namespace zorv
