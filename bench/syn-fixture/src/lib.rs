//! zorv-derive's ten derives written on syn, quote and proc-macro2: the
//! conventional derive crate that bench/compile_time.sh compares zorv-derive
//! with. It generates the same tokens; `dump-expansions` shows them for the
//! check.

use proc_macro::TokenStream;
use syn::{parse_macro_input, DeriveInput};

mod expand;

#[proc_macro_derive(FromPrimitive, attributes(zorv_traits))]
pub fn from_primitive(input: TokenStream) -> TokenStream {
    expand::from_primitive(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(ToPrimitive, attributes(zorv_traits))]
pub fn to_primitive(input: TokenStream) -> TokenStream {
    expand::to_primitive(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(ZorvOps)]
pub fn zorv_ops(input: TokenStream) -> TokenStream {
    expand::zorv_ops(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(ZorvCast, attributes(zorv_traits))]
pub fn zorv_cast(input: TokenStream) -> TokenStream {
    expand::zorv_cast(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(Zero, attributes(zorv_traits))]
pub fn zero(input: TokenStream) -> TokenStream {
    expand::zero(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(One, attributes(zorv_traits))]
pub fn one(input: TokenStream) -> TokenStream {
    expand::one(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(Zorv, attributes(zorv_traits))]
pub fn zorv(input: TokenStream) -> TokenStream {
    expand::zorv(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(Float, attributes(zorv_traits))]
pub fn float(input: TokenStream) -> TokenStream {
    expand::float(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(Signed, attributes(zorv_traits))]
pub fn signed(input: TokenStream) -> TokenStream {
    expand::signed(&parse_macro_input!(input as DeriveInput)).into()
}

#[proc_macro_derive(Unsigned, attributes(zorv_traits))]
pub fn unsigned(input: TokenStream) -> TokenStream {
    expand::unsigned(&parse_macro_input!(input as DeriveInput)).into()
}
