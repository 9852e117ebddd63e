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
  const Template& method;
  Text placeholder;
  bool rebuilds;
};

// No operand, returns `Self`.
constexpr auto kConstructorMethod = ZORV_TEMPLATE(float_constructor_method, R"(
    #[inline]
    fn $Method() -> Self {
        $Name(<$Inner as $Path::Float>::$Method())
    }
  )");
constexpr Shape kConstructor{kConstructorMethod, "", true};
// `self`, returns `Self`.
constexpr auto kUnaryMethod = ZORV_TEMPLATE(float_unary_method, R"(
    #[inline]
    fn $Method(self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0))
    }
  )");
constexpr Shape kUnary{kUnaryMethod, "", true};
// `self`, returns what the inner type gives.
constexpr auto kQueryMethod = ZORV_TEMPLATE(float_query_method, R"(
    #[inline]
    fn $Method(self) -> $ReturnType {
        <$Inner as $Path::Float>::$Method(self.0)
    }
  )");
constexpr Shape kQuery{kQueryMethod, "ReturnType", false};
// `self` and another `Self`, returns `Self`.
constexpr auto kTwoOperandsMethod = ZORV_TEMPLATE(float_two_operands_method, R"(
    #[inline]
    fn $Method(self, $Operand: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, $Operand.0))
    }
  )");
constexpr Shape kTwoOperands{kTwoOperandsMethod, "Operand", true};
// `self` and two more, returns `Self`.
constexpr auto kThreeOperandsMethod = ZORV_TEMPLATE(float_three_operands_method, R"(
    #[inline]
    fn $Method(self, a: Self, b: Self) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, a.0, b.0))
    }
  )");
constexpr Shape kThreeOperands{kThreeOperandsMethod, "", true};
// `self` and an `i32`, returns `Self`.
constexpr auto kIntegerPowerMethod = ZORV_TEMPLATE(float_integer_power_method, R"(
    #[inline]
    fn $Method(self, n: i32) -> Self {
        $Name(<$Inner as $Path::Float>::$Method(self.0, n))
    }
  )");
constexpr Shape kIntegerPower{kIntegerPowerMethod, "", true};
// `self`, returns two of `Self`.
constexpr auto kPairMethod = ZORV_TEMPLATE(float_pair_method, R"(
    #[inline]
    fn $Method(self) -> (Self, Self) {
        let (x, y) = <$Inner as $Path::Float>::$Method(self.0);
        ($Name(x), $Name(y))
    }
  )");
constexpr Shape kPair{kPairMethod, "", true};

// What fills the placeholders of `kQuery` and `kTwoOperands`: a text,
// which the instantiation that takes it writes where its placeholder stands.
struct Filling : TokenWriter {
  const Template& text;
};
void write_filling(Context& context, TokenStream& out, const TokenWriter& self) {
  static_cast<const Filling&>(self).text.instantiate_into(context, out);
}
constexpr auto kBoolText = ZORV_TEMPLATE(float_bool, "bool");
constexpr auto kFpCategoryText = ZORV_TEMPLATE(float_fp_category, "::core::num::FpCategory");
constexpr auto kDecodedText = ZORV_TEMPLATE(float_decoded, "(u64, i16, i8)");
constexpr auto kNText = ZORV_TEMPLATE(float_n, "n");
constexpr auto kBaseText = ZORV_TEMPLATE(float_base, "base");
constexpr auto kOtherText = ZORV_TEMPLATE(float_other, "other");
constexpr Filling kBool{{write_filling}, kBoolText};
constexpr Filling kFpCategory{{write_filling}, kFpCategoryText};
constexpr Filling kDecoded{{write_filling}, kDecodedText};
constexpr Filling kN{{write_filling}, kNText};
constexpr Filling kBase{{write_filling}, kBaseText};
constexpr Filling kOther{{write_filling}, kOtherText};

// A method of the trait: its name, its shape, and the Rust text that fills
// the shape's placeholder.
struct FloatMethod {
  Text name;
  const Shape* shape;
  const Filling* filling = nullptr;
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
    {"is_nan", &kQuery, &kBool},
    {"is_infinite", &kQuery, &kBool},
    {"is_finite", &kQuery, &kBool},
    {"is_normal", &kQuery, &kBool},
    {"classify", &kQuery, &kFpCategory},
    {"floor", &kUnary},
    {"ceil", &kUnary},
    {"round", &kUnary},
    {"trunc", &kUnary},
    {"fract", &kUnary},
    {"abs", &kUnary},
    {"signum", &kUnary},
    {"is_sign_positive", &kQuery, &kBool},
    {"is_sign_negative", &kQuery, &kBool},
    {"mul_add", &kThreeOperands},
    {"recip", &kUnary},
    {"powi", &kIntegerPower},
    {"powf", &kTwoOperands, &kN},
    {"sqrt", &kUnary},
    {"exp", &kUnary},
    {"exp2", &kUnary},
    {"ln", &kUnary},
    {"log", &kTwoOperands, &kBase},
    {"log2", &kUnary},
    {"log10", &kUnary},
    {"max", &kTwoOperands, &kOther},
    {"min", &kTwoOperands, &kOther},
    {"abs_sub", &kTwoOperands, &kOther},
    {"cbrt", &kUnary},
    {"hypot", &kTwoOperands, &kOther},
    {"sin", &kUnary},
    {"cos", &kUnary},
    {"tan", &kUnary},
    {"asin", &kUnary},
    {"acos", &kUnary},
    {"atan", &kUnary},
    {"atan2", &kTwoOperands, &kOther},
    {"sin_cos", &kPair},
    {"exp_m1", &kUnary},
    {"ln_1p", &kUnary},
    {"sinh", &kUnary},
    {"cosh", &kUnary},
    {"tanh", &kUnary},
    {"asinh", &kUnary},
    {"acosh", &kUnary},
    {"atanh", &kUnary},
    {"integer_decode", &kQuery, &kDecoded},
    {"epsilon", &kConstructor},
    {"to_degrees", &kUnary},
    {"to_radians", &kUnary},
};

constexpr bool every_method_fills_its_shape() {
  for (const FloatMethod& method : kMethods) {
    if (method.shape->placeholder.empty() != (method.filling == nullptr)) return false;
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
      const Binding own = {shape.placeholder, {}, method.filling};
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
  static constexpr auto kImpl = ZORV_TEMPLATE(float_impl, "impl $Path::Float for $Name { $Methods }");
  const TokenStream inner = required_newtype_inner(context, definition);
  const ZorvTraits traits = ZorvTraits::read(context, definition);
  if (context.failed()) return TokenStream(context.arena());
  const Token& name = definition.token(definition.name);
  const FloatMethods methods(traits.path(), inner, name);
  return traits.wrap(context, kImpl, {{"Path", traits.path()}, {"Name", name}, {"Methods", {}, &methods}});
}

}  // namespace zorv
