//! The additive and multiplicative identities.

use core::num::Wrapping;
use core::ops::{Add, Mul};

/// A type with an additive identity: `x + zero() == x` for every `x`.
pub trait Zero: Sized + Add<Self, Output = Self> {
    /// Returns the additive identity, `0`.
    fn zero() -> Self;

    /// Returns `true` if `self` is the additive identity (for floats, both
    /// `0.0` and `-0.0` are).
    fn is_zero(&self) -> bool;

    /// Sets `self` to the additive identity.
    fn set_zero(&mut self) {
        *self = Self::zero();
    }
}

/// A type with a multiplicative identity: `x * one() == x` for every `x`.
pub trait One: Sized + Mul<Self, Output = Self> {
    /// Returns the multiplicative identity, `1`.
    fn one() -> Self;

    /// Returns `true` if `self` is the multiplicative identity.
    fn is_one(&self) -> bool;

    /// Sets `self` to the multiplicative identity.
    fn set_one(&mut self) {
        *self = Self::one();
    }
}

macro_rules! identities {
    ($zero:literal, $one:literal; $($t:ty)*) => {$(
        impl Zero for $t {
            fn zero() -> Self {
                $zero
            }
            fn is_zero(&self) -> bool {
                *self == $zero
            }
        }

        impl One for $t {
            fn one() -> Self {
                $one
            }
            fn is_one(&self) -> bool {
                *self == $one
            }
        }
    )*};
}

identities!(0, 1; i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize);
identities!(0.0, 1.0; f32 f64);

impl<T: Zero> Zero for Wrapping<T>
where
    Wrapping<T>: Add<Output = Wrapping<T>>,
{
    fn zero() -> Self {
        Wrapping(T::zero())
    }
    fn is_zero(&self) -> bool {
        self.0.is_zero()
    }
}

impl<T: One> One for Wrapping<T>
where
    Wrapping<T>: Mul<Output = Wrapping<T>>,
{
    fn one() -> Self {
        Wrapping(T::one())
    }
    fn is_one(&self) -> bool {
        self.0.is_one()
    }
}
