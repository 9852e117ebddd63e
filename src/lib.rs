//! Derive macros for the numeric traits of `zorv_traits`.
//!
//! The derives expand in a C++ core; [`bridge`] carries the tokens there and
//! back. This file is the derive table.

use proc_macro::TokenStream;

mod bridge;

use bridge::{expand, Derive};

/// Builds a value from a primitive number: for a field-less enum, the
/// variant whose discriminant equals it; for a tuple newtype, the inner
/// type's conversion, wrapped. A newtype forwards all fourteen methods.
///
/// An enum gets `from_i64` and `from_u64`. `from_i64(n)` compares `n` with
/// each discriminant cast `as i64`; `from_u64(n)` converts with `n as i64`,
/// with no range check, so a number above `i64::MAX` wraps to a negative
/// one. That is what lets an enum with `#[repr(u64)]` and discriminants above
/// `i64::MAX` round-trip through the i64 conversions:
///
/// ```
/// use zorv_derive::FromPrimitive;
/// use zorv_traits::FromPrimitive as _;
///
/// #[derive(Debug, PartialEq, FromPrimitive)]
/// #[repr(u64)]
/// enum Mask {
///     Low = 1,
///     All = u64::MAX,
/// }
///
/// assert_eq!(Mask::from_u64(1), Some(Mask::Low));
/// assert_eq!(Mask::from_u64(u64::MAX), Some(Mask::All));
/// // `u64::MAX as i64` is -1, the discriminant of `All` seen as an i64.
/// assert_eq!(Mask::from_i64(-1), Some(Mask::All));
/// assert_eq!(Mask::from_u64(2), None);
/// ```
#[proc_macro_derive(FromPrimitive, attributes(zorv_traits))]
pub fn from_primitive(input: TokenStream) -> TokenStream {
    expand(Derive::FromPrimitive, input)
}

/// Converts a value to a primitive number: for a field-less enum, its
/// discriminant; for a tuple newtype, the inner value's conversion. A newtype
/// forwards all fourteen methods.
///
/// An enum gets `to_i64` and `to_u64`. `to_i64` is the discriminant cast
/// `as i64`; `to_u64` returns `x as u64` of that `x`, with no range check, so
/// a negative discriminant comes back as its two's-complement reading. That
/// is what lets an enum with `#[repr(u64)]` and discriminants above
/// `i64::MAX` round-trip through the i64 conversions:
///
/// ```
/// use zorv_derive::{FromPrimitive, ToPrimitive};
/// use zorv_traits::{FromPrimitive as _, ToPrimitive as _};
///
/// #[derive(Debug, PartialEq, FromPrimitive, ToPrimitive)]
/// #[repr(u64)]
/// enum Mask {
///     Low = 1,
///     All = u64::MAX,
/// }
///
/// assert_eq!(Mask::All.to_u64(), Some(u64::MAX));
/// assert_eq!(Mask::All.to_i64(), Some(-1));
/// let through_i64 = Mask::All.to_i64().and_then(Mask::from_i64);
/// assert_eq!(through_i64, Some(Mask::All));
/// assert_eq!(Mask::Low.to_u64(), Some(1));
/// ```
#[proc_macro_derive(ToPrimitive, attributes(zorv_traits))]
pub fn to_primitive(input: TokenStream) -> TokenStream {
    expand(Derive::ToPrimitive, input)
}

/// Forwards the operators `+ - * / %` of a tuple newtype to its inner type,
/// with impls of the five `core::ops` traits.
#[proc_macro_derive(ZorvOps)]
pub fn zorv_ops(input: TokenStream) -> TokenStream {
    expand(Derive::ZorvOps, input)
}

/// Forwards the cast `from` of a tuple newtype to its inner type.
#[proc_macro_derive(ZorvCast, attributes(zorv_traits))]
pub fn zorv_cast(input: TokenStream) -> TokenStream {
    expand(Derive::ZorvCast, input)
}

/// Forwards the identity `zero` and the test `is_zero` of a tuple newtype to
/// its inner type.
#[proc_macro_derive(Zero, attributes(zorv_traits))]
pub fn zero(input: TokenStream) -> TokenStream {
    expand(Derive::Zero, input)
}

/// Forwards the identity `one` and the test `is_one` of a tuple newtype to
/// its inner type.
#[proc_macro_derive(One, attributes(zorv_traits))]
pub fn one(input: TokenStream) -> TokenStream {
    expand(Derive::One, input)
}

/// Forwards `from_str_radix` of a tuple newtype to its inner type, keeping
/// the inner type's error type.
#[proc_macro_derive(Zorv, attributes(zorv_traits))]
pub fn zorv(input: TokenStream) -> TokenStream {
    expand(Derive::Zorv, input)
}

/// Forwards all 57 methods of `Float` of a tuple newtype to its inner type.
#[proc_macro_derive(Float, attributes(zorv_traits))]
pub fn float(input: TokenStream) -> TokenStream {
    expand(Derive::Float, input)
}

/// Forwards `abs`, `abs_sub`, `signum`, `is_positive` and `is_negative` of a
/// tuple newtype to its inner type.
#[proc_macro_derive(Signed, attributes(zorv_traits))]
pub fn signed(input: TokenStream) -> TokenStream {
    expand(Derive::Signed, input)
}

/// Marks any struct, enum or union as `Unsigned`, with an empty impl.
#[proc_macro_derive(Unsigned, attributes(zorv_traits))]
pub fn unsigned(input: TokenStream) -> TokenStream {
    expand(Derive::Unsigned, input)
}
