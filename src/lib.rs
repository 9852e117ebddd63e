//! Derive macros for the numeric traits of `zorv_traits`.
//!
//! The derives expand in a C++ core; [`bridge`] carries the tokens there and
//! back. This file is the derive table.

use proc_macro::TokenStream;

mod bridge;

use bridge::{expand, Derive};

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
