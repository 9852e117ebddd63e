//! Signed and unsigned numbers.

use core::ops::Neg;

use crate::Zorv;

/// A number that can be negative.
pub trait Signed: Zorv + Neg<Output = Self> {
    /// Returns the absolute value.
    ///
    /// For integers this wraps like `wrapping_abs`: the absolute value of
    /// `MIN` is `MIN`. For floats it is the inherent `abs`.
    fn abs(&self) -> Self;

    /// Returns the positive difference: zero if `self <= other`, otherwise
    /// `self - other`.
    ///
    /// Integer subtraction wraps if the difference does not fit the type;
    /// for floats a NaN operand gives NaN.
    fn abs_sub(&self, other: &Self) -> Self;

    /// Returns the sign of `self`.
    ///
    /// For integers: `-1`, `0` or `1`. For floats, like the inherent
    /// `signum`: `1.0` for `+0.0`, `+inf` and positive numbers, `-1.0` for
    /// `-0.0`, `-inf` and negative numbers, NaN for NaN.
    fn signum(&self) -> Self;

    /// Returns `true` if `self` is positive.
    ///
    /// For integers: greater than zero. For floats: a positive sign bit and
    /// not NaN, so `+0.0` and `+inf` count as positive.
    fn is_positive(&self) -> bool;

    /// Returns `true` if `self` is negative.
    ///
    /// For integers: less than zero. For floats: a negative sign bit and not
    /// NaN, so `-0.0` and `-inf` count as negative.
    fn is_negative(&self) -> bool;
}

/// A marker for types whose values are never negative.
///
/// The trait has no methods and no supertraits, so any type, numeric or
/// not, can carry it.
pub trait Unsigned {}

macro_rules! int_signed {
    ($($t:ty)*) => {$(
        impl Signed for $t {
            fn abs(&self) -> Self {
                self.wrapping_abs()
            }
            fn abs_sub(&self, other: &Self) -> Self {
                if *self <= *other {
                    0
                } else {
                    self.wrapping_sub(*other)
                }
            }
            fn signum(&self) -> Self {
                <$t>::signum(*self)
            }
            fn is_positive(&self) -> bool {
                *self > 0
            }
            fn is_negative(&self) -> bool {
                *self < 0
            }
        }
    )*};
}

int_signed!(i8 i16 i32 i64 i128 isize);

macro_rules! float_signed {
    ($($t:ident)*) => {$(
        impl Signed for $t {
            fn abs(&self) -> Self {
                $t::abs(*self)
            }
            fn abs_sub(&self, other: &Self) -> Self {
                crate::Float::abs_sub(*self, *other)
            }
            fn signum(&self) -> Self {
                $t::signum(*self)
            }
            fn is_positive(&self) -> bool {
                $t::is_sign_positive(*self) && !$t::is_nan(*self)
            }
            fn is_negative(&self) -> bool {
                $t::is_sign_negative(*self) && !$t::is_nan(*self)
            }
        }
    )*};
}

float_signed!(f32 f64);

macro_rules! unsigned {
    ($($t:ty)*) => {$(
        impl Unsigned for $t {}
    )*};
}

unsigned!(u8 u16 u32 u64 u128 usize);
