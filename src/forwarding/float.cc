#include "forwarding/float.h"

#include <string>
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
// open placeholder, lexed once.
struct FloatMethod {
  // Defined after the class: the table below constructs 57 of them, and at
  // -O1 GCC would copy an inline constructor into each construction.
  FloatMethod(std::string_view method, const Shape& method_shape, std::string_view open_text = {});

  Token name;
  const Shape& shape;
  TokenStream open;
};

FloatMethod::FloatMethod(std::string_view method, const Shape& method_shape, std::string_view open_text)
    : name(Token::ident(method)), shape(method_shape), open(spelled_tokens(open_text)) {
  if (shape.open.empty() != open_text.empty()) {
    throw TemplateError(build_message({"the `Float` method `", method, "` does not fill its shape's placeholder"}));
  }
}

// The methods in the order of the trait, which the impl keeps.
const auto& float_methods() {
  static const Shapes kShapes;
  const Shapes& s = kShapes;
  static const FloatMethod kMethods[] = {
      {"nan", s.constructor},
      {"infinity", s.constructor},
      {"neg_infinity", s.constructor},
      {"neg_zero", s.constructor},
      {"min_value", s.constructor},
      {"min_positive_value", s.constructor},
      {"max_value", s.constructor},
      {"is_nan", s.query, "bool"},
      {"is_infinite", s.query, "bool"},
      {"is_finite", s.query, "bool"},
      {"is_normal", s.query, "bool"},
      {"classify", s.query, "::core::num::FpCategory"},
      {"floor", s.unary},
      {"ceil", s.unary},
      {"round", s.unary},
      {"trunc", s.unary},
      {"fract", s.unary},
      {"abs", s.unary},
      {"signum", s.unary},
      {"is_sign_positive", s.query, "bool"},
      {"is_sign_negative", s.query, "bool"},
      {"mul_add", s.ternary},
      {"recip", s.unary},
      {"powi", s.integer_power},
      {"powf", s.two_operand, "n"},
      {"sqrt", s.unary},
      {"exp", s.unary},
      {"exp2", s.unary},
      {"ln", s.unary},
      {"log", s.two_operand, "base"},
      {"log2", s.unary},
      {"log10", s.unary},
      {"max", s.two_operand, "other"},
      {"min", s.two_operand, "other"},
      {"abs_sub", s.two_operand, "other"},
      {"cbrt", s.unary},
      {"hypot", s.two_operand, "other"},
      {"sin", s.unary},
      {"cos", s.unary},
      {"tan", s.unary},
      {"asin", s.unary},
      {"acos", s.unary},
      {"atan", s.unary},
      {"atan2", s.two_operand, "other"},
      {"sin_cos", s.pair},
      {"exp_m1", s.unary},
      {"ln_1p", s.unary},
      {"sinh", s.unary},
      {"cosh", s.unary},
      {"tanh", s.unary},
      {"asinh", s.unary},
      {"acosh", s.unary},
      {"atanh", s.unary},
      {"integer_decode", s.query, "(u64, i16, i8)"},
      {"epsilon", s.constructor},
      {"to_degrees", s.unary},
      {"to_radians", s.unary},
  };
  return kMethods;
}

}  // namespace

TokenStream float_(const TypeDefinition& definition) {
  static const Template kImpl("impl $Path::Float for $Name { $Methods }");
  const TokenStream inner = required_newtype_inner(definition);
  const ZorvTraits traits = ZorvTraits::read(definition);
  const Token& name = definition.token(definition.name);
  const Rows methods({{"Path", traits.path()}, {"Name", name}, {"Inner", inner}}, float_methods(),
                     [](const FloatMethod& method, RowWriter& write) {
                       if (method.shape.open.empty()) {
                         write(method.shape.method, {{"Method", method.name}});
                       } else {
                         write(method.shape.method, {{"Method", method.name}, {method.shape.open, method.open}});
                       }
                     });
  return traits.wrap(kImpl, {
      {"Path", traits.path()},
      {"Name", name},
      {"Methods", methods.splice()},
  });
}

}  // namespace zorv
