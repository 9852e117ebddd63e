//! Floating-point numbers.

use core::num::FpCategory;
use core::ops::Neg;

use crate::{Zorv, ZorvCast};

/// A binary floating-point number with the operations of `f32` and `f64`.
///
/// Each method that shares its name with an inherent method of `f32` and
/// `f64` behaves exactly like it.
pub trait Float: Zorv + Copy + ZorvCast + Neg<Output = Self> + PartialOrd {
    /// Returns a quiet NaN.
    fn nan() -> Self;
    /// Returns positive infinity.
    fn infinity() -> Self;
    /// Returns negative infinity.
    fn neg_infinity() -> Self;
    /// Returns negative zero, `-0.0`.
    fn neg_zero() -> Self;
    /// Returns the most negative finite value.
    fn min_value() -> Self;
    /// Returns the smallest positive normal value.
    fn min_positive_value() -> Self;
    /// Returns the largest finite value.
    fn max_value() -> Self;
    /// Returns the difference between `1.0` and the next larger value.
    fn epsilon() -> Self;

    /// Returns `true` if `self` is NaN.
    fn is_nan(self) -> bool;
    /// Returns `true` if `self` is positive or negative infinity.
    fn is_infinite(self) -> bool;
    /// Returns `true` if `self` is neither infinite nor NaN.
    fn is_finite(self) -> bool;
    /// Returns `true` if `self` is neither zero, infinite, subnormal nor NaN.
    fn is_normal(self) -> bool;
    /// Returns `true` if the sign bit of `self` is clear (NaNs included).
    fn is_sign_positive(self) -> bool;
    /// Returns `true` if the sign bit of `self` is set (NaNs included).
    fn is_sign_negative(self) -> bool;
    /// Returns the floating-point category of `self`.
    fn classify(self) -> FpCategory;
    /// Splits `self` into `(mantissa, exponent, sign)`.
    ///
    /// For a finite value, `sign * mantissa * 2^exponent == self`, where
    /// `sign` is `1` or `-1` following the sign bit (so zeros have mantissa
    /// `0`). The result for infinities and NaNs is not meaningful.
    ///
    /// ```
    /// use zorv_traits::Float;
    ///
    /// assert_eq!(Float::integer_decode(-0.75_f64), (3 << 51, -53, -1));
    /// ```
    fn integer_decode(self) -> (u64, i16, i8);

    /// Returns the largest integer less than or equal to `self`.
    fn floor(self) -> Self;
    /// Returns the smallest integer greater than or equal to `self`.
    fn ceil(self) -> Self;
    /// Rounds to the nearest integer, halfway cases away from zero.
    fn round(self) -> Self;
    /// Returns the integer part of `self`, rounding toward zero.
    fn trunc(self) -> Self;
    /// Returns the fractional part of `self`, `self - self.trunc()`.
    fn fract(self) -> Self;
    /// Returns the absolute value.
    fn abs(self) -> Self;
    /// Returns `1.0` for a positive sign bit, `-1.0` for a negative one and
    /// NaN for NaN.
    fn signum(self) -> Self;
    /// Returns `1 / self`.
    fn recip(self) -> Self;
    /// Returns the square root; NaN for negative numbers other than `-0.0`.
    fn sqrt(self) -> Self;
    /// Returns `e^self`.
    fn exp(self) -> Self;
    /// Returns `2^self`.
    fn exp2(self) -> Self;
    /// Returns the natural logarithm.
    fn ln(self) -> Self;
    /// Returns the base 2 logarithm.
    fn log2(self) -> Self;
    /// Returns the base 10 logarithm.
    fn log10(self) -> Self;
    /// Returns the cube root.
    fn cbrt(self) -> Self;
    /// Returns the sine (in radians).
    fn sin(self) -> Self;
    /// Returns the cosine (in radians).
    fn cos(self) -> Self;
    /// Returns the tangent (in radians).
    fn tan(self) -> Self;
    /// Returns the arcsine, in radians in `[-pi/2, pi/2]`.
    fn asin(self) -> Self;
    /// Returns the arccosine, in radians in `[0, pi]`.
    fn acos(self) -> Self;
    /// Returns the arctangent, in radians in `[-pi/2, pi/2]`.
    fn atan(self) -> Self;
    /// Returns `e^self - 1`, accurate even near zero.
    fn exp_m1(self) -> Self;
    /// Returns `ln(1 + self)`, accurate even near zero.
    fn ln_1p(self) -> Self;
    /// Returns the hyperbolic sine.
    fn sinh(self) -> Self;
    /// Returns the hyperbolic cosine.
    fn cosh(self) -> Self;
    /// Returns the hyperbolic tangent.
    fn tanh(self) -> Self;
    /// Returns the inverse hyperbolic sine.
    fn asinh(self) -> Self;
    /// Returns the inverse hyperbolic cosine.
    fn acosh(self) -> Self;
    /// Returns the inverse hyperbolic tangent.
    fn atanh(self) -> Self;
    /// Converts radians to degrees.
    fn to_degrees(self) -> Self;
    /// Converts degrees to radians.
    fn to_radians(self) -> Self;

    /// Returns `self` raised to the power `n`.
    fn powf(self, n: Self) -> Self;
    /// Returns the logarithm of `self` in base `base`.
    fn log(self, base: Self) -> Self;
    /// Returns the larger of two numbers, ignoring a single NaN.
    fn max(self, other: Self) -> Self;
    /// Returns the smaller of two numbers, ignoring a single NaN.
    fn min(self, other: Self) -> Self;
    /// Returns the positive difference: `+0.0` if `self <= other`, otherwise
    /// `self - other`. NaN if either operand is NaN.
    fn abs_sub(self, other: Self) -> Self;
    /// Returns `sqrt(self^2 + other^2)` without undue overflow.
    fn hypot(self, other: Self) -> Self;
    /// Returns the four-quadrant arctangent of `self` (y) and `other` (x).
    fn atan2(self, other: Self) -> Self;
    /// Returns `self * a + b`, rounded once.
    fn mul_add(self, a: Self, b: Self) -> Self;
    /// Returns `self` raised to the integer power `n`.
    fn powi(self, n: i32) -> Self;
    /// Returns `(self.sin(), self.cos())`.
    fn sin_cos(self) -> (Self, Self);
}

macro_rules! float_impl {
    ($t:ident, $bits:ty, $mantissa_bits:literal, $exponent_bias:literal) => {
        impl Float for $t {
            fn nan() -> Self {
                $t::NAN
            }
            fn infinity() -> Self {
                $t::INFINITY
            }
            fn neg_infinity() -> Self {
                $t::NEG_INFINITY
            }
            fn neg_zero() -> Self {
                -0.0
            }
            fn min_value() -> Self {
                $t::MIN
            }
            fn min_positive_value() -> Self {
                $t::MIN_POSITIVE
            }
            fn max_value() -> Self {
                $t::MAX
            }
            fn epsilon() -> Self {
                $t::EPSILON
            }

            fn is_nan(self) -> bool {
                $t::is_nan(self)
            }
            fn is_infinite(self) -> bool {
                $t::is_infinite(self)
            }
            fn is_finite(self) -> bool {
                $t::is_finite(self)
            }
            fn is_normal(self) -> bool {
                $t::is_normal(self)
            }
            fn is_sign_positive(self) -> bool {
                $t::is_sign_positive(self)
            }
            fn is_sign_negative(self) -> bool {
                $t::is_sign_negative(self)
            }
            fn classify(self) -> FpCategory {
                $t::classify(self)
            }

            fn integer_decode(self) -> (u64, i16, i8) {
                const FRACTION_MASK: $bits = (1 << $mantissa_bits) - 1;
                const EXPONENT_MASK: $bits = (1 << (<$bits>::BITS - 1 - $mantissa_bits)) - 1;
                // The exponent of the lowest mantissa bit: value = mantissa * 2^exponent.
                const BASE_EXPONENT: i16 = 1 - $exponent_bias - $mantissa_bits;

                let bits = self.to_bits();
                let sign = if bits >> (<$bits>::BITS - 1) == 0 {
                    1
                } else {
                    -1
                };
                let biased = ((bits >> $mantissa_bits) & EXPONENT_MASK) as i16;
                let fraction = bits & FRACTION_MASK;
                let (mantissa, exponent) = if biased == 0 {
                    // Zero or subnormal: no implicit leading bit.
                    (fraction, BASE_EXPONENT)
                } else {
                    (fraction | (1 << $mantissa_bits), BASE_EXPONENT + biased - 1)
                };
                (mantissa.into(), exponent, sign)
            }

            fn floor(self) -> Self {
                $t::floor(self)
            }
            fn ceil(self) -> Self {
                $t::ceil(self)
            }
            fn round(self) -> Self {
                $t::round(self)
            }
            fn trunc(self) -> Self {
                $t::trunc(self)
            }
            fn fract(self) -> Self {
                $t::fract(self)
            }
            fn abs(self) -> Self {
                $t::abs(self)
            }
            fn signum(self) -> Self {
                $t::signum(self)
            }
            fn recip(self) -> Self {
                $t::recip(self)
            }
            fn sqrt(self) -> Self {
                $t::sqrt(self)
            }
            fn exp(self) -> Self {
                $t::exp(self)
            }
            fn exp2(self) -> Self {
                $t::exp2(self)
            }
            fn ln(self) -> Self {
                $t::ln(self)
            }
            fn log2(self) -> Self {
                $t::log2(self)
            }
            fn log10(self) -> Self {
                $t::log10(self)
            }
            fn cbrt(self) -> Self {
                $t::cbrt(self)
            }
            fn sin(self) -> Self {
                $t::sin(self)
            }
            fn cos(self) -> Self {
                $t::cos(self)
            }
            fn tan(self) -> Self {
                $t::tan(self)
            }
            fn asin(self) -> Self {
                $t::asin(self)
            }
            fn acos(self) -> Self {
                $t::acos(self)
            }
            fn atan(self) -> Self {
                $t::atan(self)
            }
            fn exp_m1(self) -> Self {
                $t::exp_m1(self)
            }
            fn ln_1p(self) -> Self {
                $t::ln_1p(self)
            }
            fn sinh(self) -> Self {
                $t::sinh(self)
            }
            fn cosh(self) -> Self {
                $t::cosh(self)
            }
            fn tanh(self) -> Self {
                $t::tanh(self)
            }
            fn asinh(self) -> Self {
                $t::asinh(self)
            }
            fn acosh(self) -> Self {
                $t::acosh(self)
            }
            fn atanh(self) -> Self {
                $t::atanh(self)
            }
            fn to_degrees(self) -> Self {
                $t::to_degrees(self)
            }
            fn to_radians(self) -> Self {
                $t::to_radians(self)
            }

            fn powf(self, n: Self) -> Self {
                $t::powf(self, n)
            }
            fn log(self, base: Self) -> Self {
                $t::log(self, base)
            }
            fn max(self, other: Self) -> Self {
                $t::max(self, other)
            }
            fn min(self, other: Self) -> Self {
                $t::min(self, other)
            }
            fn abs_sub(self, other: Self) -> Self {
                if self <= other {
                    0.0
                } else {
                    // Also reached, and NaN, when either operand is NaN.
                    self - other
                }
            }
            fn hypot(self, other: Self) -> Self {
                $t::hypot(self, other)
            }
            fn atan2(self, other: Self) -> Self {
                $t::atan2(self, other)
            }
            fn mul_add(self, a: Self, b: Self) -> Self {
                $t::mul_add(self, a, b)
            }
            fn powi(self, n: i32) -> Self {
                $t::powi(self, n)
            }
            fn sin_cos(self) -> (Self, Self) {
                $t::sin_cos(self)
            }
        }
    };
}

float_impl!(f32, u32, 23, 127);
float_impl!(f64, u64, 52, 1023);
