//! Numeric traits that zorv-generated code implements and calls.
//!
//! The traits cover conversions between primitive numbers
//! ([`FromPrimitive`], [`ToPrimitive`], [`ZorvCast`]), the additive and
//! multiplicative identities ([`Zero`], [`One`]), a general number
//! abstraction ([`Zorv`]) and its refinements ([`Float`], [`Signed`],
//! [`Unsigned`]). Every trait is implemented for the primitive types it fits.
//!
//! ```
//! use zorv_traits::{FromPrimitive, ToPrimitive, Zorv};
//!
//! assert_eq!(u8::from_i64(255), Some(255));
//! assert_eq!(u8::from_i64(256), None);
//! assert_eq!(300_u16.to_i8(), None);
//! assert_eq!(f64::from_str_radix("ff.8", 16), Ok(255.5));
//! ```
//!
//! To call the methods of the traits, they have to be in scope: import
//! each one you call, as above, or all of them at once, without adding
//! their names to your module, with `use zorv_traits::prelude::*;` (see
//! [`prelude`]).

#![deny(missing_docs)]

use core::num::ParseIntError;
use core::ops::{Add, Div, Mul, Rem, Sub};

mod cast;
mod float;
mod identities;
pub mod prelude;
mod radix;
mod sign;

pub use cast::{FromPrimitive, ToPrimitive, ZorvCast};
pub use float::Float;
pub use identities::{One, Zero};
pub use radix::{FloatErrorKind, ParseFloatError};
pub use sign::{Signed, Unsigned};

/// The five arithmetic operators `+ - * / %` with a common right-hand side
/// and output type.
///
/// Implemented automatically for every type that has all five operators.
pub trait ZorvOps<Rhs = Self, Output = Self>:
    Add<Rhs, Output = Output>
    + Sub<Rhs, Output = Output>
    + Mul<Rhs, Output = Output>
    + Div<Rhs, Output = Output>
    + Rem<Rhs, Output = Output>
{
}

impl<T, Rhs, Output> ZorvOps<Rhs, Output> for T where
    T: Add<Rhs, Output = Output>
        + Sub<Rhs, Output = Output>
        + Mul<Rhs, Output = Output>
        + Div<Rhs, Output = Output>
        + Rem<Rhs, Output = Output>
{
}

/// A number: comparable for equality, with identities, closed under the
/// arithmetic operators, and parseable from text in any radix.
pub trait Zorv: PartialEq + Zero + One + ZorvOps {
    /// The error returned when [`Zorv::from_str_radix`] fails.
    type FromStrRadixErr;

    /// Parses a number written in base `radix`.
    ///
    /// Integers accept exactly what their inherent `from_str_radix` accepts.
    /// Floats accept an optional sign followed by digits with an optional
    /// `.` fraction (see [`ParseFloatError`] for the details).
    ///
    /// # Panics
    ///
    /// Panics if `radix` is not in the range `2..=36`.
    fn from_str_radix(s: &str, radix: u32) -> Result<Self, Self::FromStrRadixErr>;
}

macro_rules! int_zorv {
    ($($t:ty)*) => {$(
        impl Zorv for $t {
            type FromStrRadixErr = ParseIntError;

            fn from_str_radix(s: &str, radix: u32) -> Result<Self, ParseIntError> {
                <$t>::from_str_radix(s, radix)
            }
        }
    )*};
}

int_zorv!(i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize);

macro_rules! float_zorv {
    ($($t:ty)*) => {$(
        impl Zorv for $t {
            type FromStrRadixErr = ParseFloatError;

            fn from_str_radix(s: &str, radix: u32) -> Result<Self, ParseFloatError> {
                radix::parse_float(s, radix)
            }
        }
    )*};
}

float_zorv!(f32 f64);
