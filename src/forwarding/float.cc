#include "forwarding/float.h"

#include <cstddef>

#include "frame/newtype.h"
#include "frame/zorv_traits.h"
#include "syntax/template.h"

namespace zorv {
namespace {

// How a method takes its operands and what it gives back: its template,
// the placeholder besides `$Method` that each method fills with a text of
// its own, if any, and whether it puts a result back into the newtype with
// `$Name`.
struct Shape {
  Template method;
  Text placeholder;
  bool rebuilds;
};

// No operand, returns `Self`.
constexpr Shape kConstructor{Template(R"(
    #[inline]
    fn $Method() -> Self {
        $Name(<$Inner as $Path::Float>::$Method())
    }
  )"), "", true};
// `self`, returns `Self`.
constexpr Shape kUnary{Template(R"(
    #[inline]
    fn $Method(self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0))
    }
  )"), "", true};
// `self`, returns what the inner type gives.
constexpr Shape kQuery{Template(R"(
    #[inline]
    fn $Method(self) -> $ReturnType {
        <$Inner as $Path::Float>::$Method(self.0)
    }
  )"), "ReturnType", false};
// `self` and another `Self`, returns `Self`.
constexpr Shape kTwoOperands{Template(R"(
    #[inline]
    fn $Method(self, $Operand: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, $Operand.0))
    }
  )"), "Operand", true};
// `self` and two more, returns `Self`.
constexpr Shape kThreeOperands{Template(R"(
    #[inline]
    fn $Method(self, a: Self, b: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, a.0, b.0))
    }
  )"), "", true};
// `self` and an `i32`, returns `Self`.
constexpr Shape kIntegerPower{Template(R"(
    #[inline]
    fn $Method(self, n: i32) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, n))
    }
  )"), "", true};
// `self`, returns two of `Self`.
constexpr Shape kPair{Template(R"(
    #[inline]
    fn $Method(self) -> (Self, Self) {
        let (x, y) = <$Inner as $Path::Float>::$Method(self.0);
        ($Name(x), $Name(y))
    }
  )"), "", true};

// A method of the trait: its name, its shape, and the Rust text that fills
// the shape's placeholder.
struct FloatMethod {
  Text name;
  const Shape* shape;
  Text filling = "";
};

// The methods in the order of the trait, which the impl keeps.
constexpr FloatMethod kMethods[] = {
    {"nan", &kConstructor},
    {"infinity", &kConstructor},
    {"neg_infinity", &kConstructor},
    {"neg_zero", &kConstructor},
    {"min_value", &kConstructor},
    {"min_positive_value", &kConstructor},
    {"max_value", &kConstructor},
    {"is_nan", &kQuery, "bool"},
    {"is_infinite", &kQuery, "bool"},
    {"is_finite", &kQuery, "bool"},
    {"is_normal", &kQuery, "bool"},
    {"classify", &kQuery, "::core::num::FpCategory"},
    {"floor", &kUnary},
    {"ceil", &kUnary},
    {"round", &kUnary},
    {"trunc", &kUnary},
    {"fract", &kUnary},
    {"abs", &kUnary},
    {"signum", &kUnary},
    {"is_sign_positive", &kQuery, "bool"},
    {"is_sign_negative", &kQuery, "bool"},
    {"mul_add", &kThreeOperands},
    {"recip", &kUnary},
    {"powi", &kIntegerPower},
    {"powf", &kTwoOperands, "n"},
    {"sqrt", &kUnary},
    {"exp", &kUnary},
    {"exp2", &kUnary},
    {"ln", &kUnary},
    {"log", &kTwoOperands, "base"},
    {"log2", &kUnary},
    {"log10", &kUnary},
    {"max", &kTwoOperands, "other"},
    {"min", &kTwoOperands, "other"},
    {"abs_sub", &kTwoOperands, "other"},
    {"cbrt", &kUnary},
    {"hypot", &kTwoOperands, "other"},
    {"sin", &kUnary},
    {"cos", &kUnary},
    {"tan", &kUnary},
    {"asin", &kUnary},
    {"acos", &kUnary},
    {"atan", &kUnary},
    {"atan2", &kTwoOperands, "other"},
    {"sin_cos", &kPair},
    {"exp_m1", &kUnary},
    {"ln_1p", &kUnary},
    {"sinh", &kUnary},
    {"cosh", &kUnary},
    {"tanh", &kUnary},
    {"asinh", &kUnary},
    {"acosh", &kUnary},
    {"atanh", &kUnary},
    {"integer_decode", &kQuery, "(u64, i16, i8)"},
    {"epsilon", &kConstructor},
    {"to_degrees", &kUnary},
    {"to_radians", &kUnary},
};

constexpr bool every_method_fills_its_shape() {
  for (const FloatMethod& method : kMethods) {
    if (method.shape->placeholder.empty() != method.filling.empty()) return false;
  }
  return true;
}
static_assert(every_method_fills_its_shape(), "a method has a filling exactly when its shape has a placeholder for it");

// The trait's methods, which the impl takes as its `$Methods`: each is
// written straight where it stays, in room for all of them.
class FloatMethods : public TokenWriter {
 public:
  FloatMethods(TokenSlice path, TokenSlice inner, const Token& name)
      : TokenWriter{write_methods}, path_(path), inner_(inner), name_(name) {}
  FloatMethods(const FloatMethods&) = delete;
  FloatMethods& operator=(const FloatMethods&) = delete;

 private:
  // Room for the methods as they are with a one-token inner type, 34
  // tokens each on average, and for what the impl and its wrapper spell
  // after them, so that the stream does not copy itself as it grows method
  // by method; a longer inner type grows it once more.
  static constexpr std::size_t kMethodTokens = 36;
  static constexpr std::size_t kTokensAfter = 64;

  static void write_methods(Context& context, TokenStream& out, const TokenWriter& self) {
    const FloatMethods& methods = static_cast<const FloatMethods&>(self);
    out.reserve(out.size() + kMethodTokens * (sizeof(kMethods) / sizeof(kMethods[0])) + kTokensAfter);
    for (const FloatMethod& method : kMethods) {
      const Shape& shape = *method.shape;
      const Token method_name = Token::ident(method.name);
      const Binding common[] = {
          {"Method", method_name}, {"Path", methods.path_}, {"Inner", methods.inner_}, {"Name", methods.name_}};
      if (shape.placeholder.empty()) {
        shape.method.instantiate_into(context, out, common);
        continue;
      }
      TokenStream filling(context.arena());
      append_spelled(context, filling, method.filling);
      const Binding own = {shape.placeholder, filling};
      if (shape.rebuilds) {
        shape.method.instantiate_into(context, out, {common[0], common[1], common[2], common[3], own});
      } else {
        shape.method.instantiate_into(context, out, {common[0], common[1], common[2], own});
      }
    }
  }

  TokenSlice path_;
  TokenSlice inner_;
  const Token& name_;
};

}  // namespace

TokenStream float_(Context& context, const TypeDefinition& definition) {
  static constexpr Template kImpl("impl $Path::Float for $Name { $Methods }");
  const TokenStream inner = required_newtype_inner(context, definition);
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  if (context.failed()) return TokenStream(context.arena());
  const Token& name = definition.token(definition.name);
  const FloatMethods methods(traits.path(), inner, name);
  return traits.wrap(context, kImpl, {{"Path", traits.path()}, {"Name", name}, {"Methods", {}, &methods}});
}

}  // namespace zorv
