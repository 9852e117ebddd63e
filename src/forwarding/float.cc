#include "forwarding/float.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/message.h"
#include "syntax/template.h"

namespace zorv {
namespace {

// How a method takes its operands and what it gives back: its template,
// and the placeholder that a method fills besides `$Method`, if any.
struct Shape {
  explicit Shape(std::string_view rust_text, std::string_view open_placeholder = {})
      : method(rust_text), open(open_placeholder) {}

  Template method;
  std::string_view open;
};

struct Shapes {
  // No operand, returns `Self`.
  Shape constructor{R"(
    #[inline]
    fn $Method() -> Self {
        $Name(<$Inner as $Path::Float>::$Method())
    }
  )"};
  // `self`, returns `Self`.
  Shape unary{R"(
    #[inline]
    fn $Method(self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0))
    }
  )"};
  // `self`, returns what the inner type gives.
  Shape query{R"(
    #[inline]
    fn $Method(self) -> $ReturnType {
        <$Inner as $Path::Float>::$Method(self.0)
    }
  )", "ReturnType"};
  // `self` and another `Self`, returns `Self`.
  Shape two_operand{R"(
    #[inline]
    fn $Method(self, $Operand: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, $Operand.0))
    }
  )", "Operand"};
  // `self` and two more, returns `Self`.
  Shape ternary{R"(
    #[inline]
    fn $Method(self, a: Self, b: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, a.0, b.0))
    }
  )"};
  // `self` and an `i32`, returns `Self`.
  Shape integer_power{R"(
    #[inline]
    fn $Method(self, n: i32) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, n))
    }
  )"};
  // `self`, returns two of `Self`.
  Shape pair{R"(
    #[inline]
    fn $Method(self) -> (Self, Self) {
        let (x, y) = <$Inner as $Path::Float>::$Method(self.0);
        ($Name(x), $Name(y))
    }
  )"};
};

// A method of the trait: its name, its shape, and what fills the shape's
// open placeholder.
struct MethodText {
  std::string_view name;
  Shape Shapes::*shape;
  std::string_view open = {};
};

// The methods in the order of the trait, which the impl keeps.
constexpr MethodText kMethodTexts[] = {
      {"nan", &Shapes::constructor},
      {"infinity", &Shapes::constructor},
      {"neg_infinity", &Shapes::constructor},
      {"neg_zero", &Shapes::constructor},
      {"min_value", &Shapes::constructor},
      {"min_positive_value", &Shapes::constructor},
      {"max_value", &Shapes::constructor},
      {"is_nan", &Shapes::query, "bool"},
      {"is_infinite", &Shapes::query, "bool"},
      {"is_finite", &Shapes::query, "bool"},
      {"is_normal", &Shapes::query, "bool"},
      {"classify", &Shapes::query, "::core::num::FpCategory"},
      {"floor", &Shapes::unary},
      {"ceil", &Shapes::unary},
      {"round", &Shapes::unary},
      {"trunc", &Shapes::unary},
      {"fract", &Shapes::unary},
      {"abs", &Shapes::unary},
      {"signum", &Shapes::unary},
      {"is_sign_positive", &Shapes::query, "bool"},
      {"is_sign_negative", &Shapes::query, "bool"},
      {"mul_add", &Shapes::ternary},
      {"recip", &Shapes::unary},
      {"powi", &Shapes::integer_power},
      {"powf", &Shapes::two_operand, "n"},
      {"sqrt", &Shapes::unary},
      {"exp", &Shapes::unary},
      {"exp2", &Shapes::unary},
      {"ln", &Shapes::unary},
      {"log", &Shapes::two_operand, "base"},
      {"log2", &Shapes::unary},
      {"log10", &Shapes::unary},
      {"max", &Shapes::two_operand, "other"},
      {"min", &Shapes::two_operand, "other"},
      {"abs_sub", &Shapes::two_operand, "other"},
      {"cbrt", &Shapes::unary},
      {"hypot", &Shapes::two_operand, "other"},
      {"sin", &Shapes::unary},
      {"cos", &Shapes::unary},
      {"tan", &Shapes::unary},
      {"asin", &Shapes::unary},
      {"acos", &Shapes::unary},
      {"atan", &Shapes::unary},
      {"atan2", &Shapes::two_operand, "other"},
      {"sin_cos", &Shapes::pair},
      {"exp_m1", &Shapes::unary},
      {"ln_1p", &Shapes::unary},
      {"sinh", &Shapes::unary},
      {"cosh", &Shapes::unary},
      {"tanh", &Shapes::unary},
      {"asinh", &Shapes::unary},
      {"acosh", &Shapes::unary},
      {"atanh", &Shapes::unary},
      {"integer_decode", &Shapes::query, "(u64, i16, i8)"},
      {"epsilon", &Shapes::constructor},
      {"to_degrees", &Shapes::unary},
      {"to_radians", &Shapes::unary},
};

// A method as the rows write it, its name and open text lexed once.
struct FloatMethod {
  Token name;
  const Shape* shape = nullptr;
  TokenStream open;
};

// The shapes and the methods, built once from the tables above: in a loop,
// which compiles to a fraction of the code that as many initialisers would.
struct FloatMethods {
  FloatMethods();

  Shapes shapes;
  std::array<FloatMethod, std::size(kMethodTexts)> methods;
};

FloatMethods::FloatMethods() {
  for (std::size_t at = 0; at < methods.size(); ++at) {
    const MethodText& text = kMethodTexts[at];
    FloatMethod& method = methods[at];
    method.name = Token::ident(text.name);
    method.shape = &(shapes.*text.shape);
    method.open = spelled_tokens(text.open);
    if (method.shape->open.empty() != text.open.empty()) {
      throw TemplateError(build_message({"the `Float` method `", text.name, "` does not fill its shape's placeholder"}));
    }
  }
}

}  // namespace

TokenStream float_(const TypeDefinition& definition) {
  static const Template kImpl("impl $Path::Float for $Name { $Methods }");
  const TokenStream inner = required_newtype_inner(definition);
  const ZorvTraits traits = ZorvTraits::read(definition);
  const Token& name = definition.token(definition.name);
  static const FloatMethods kMethods;
  const Rows methods({{"Path", traits.path()}, {"Name", name}, {"Inner", inner}}, kMethods.methods,
                     [](const FloatMethod& method, RowWriter& write) {
                       const Shape& shape = *method.shape;
                       if (shape.open.empty()) {
                         write(shape.method, {{"Method", method.name}});
                       } else {
                         write(shape.method, {{"Method", method.name}, {shape.open, method.open}});
                       }
                     });
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Methods", methods.splice()},
  });
}

}  // namespace zorv
