#![doc = include_str!("../docs/crate.md")]

// The derive table. The derives expand in a C++ core; `bridge` carries the
// tokens there and back. The user documentation lives in `docs/`.

use proc_macro::TokenStream;

mod bridge;

use bridge::{expand, Derive};

// The README's examples run with the doctests.
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
struct ReadmeExamples;

#[doc = include_str!("../docs/from_primitive.md")]
#[proc_macro_derive(FromPrimitive, attributes(zorv_traits))]
pub fn from_primitive(input: TokenStream) -> TokenStream {
    expand(Derive::FromPrimitive, input)
}

#[doc = include_str!("../docs/to_primitive.md")]
#[proc_macro_derive(ToPrimitive, attributes(zorv_traits))]
pub fn to_primitive(input: TokenStream) -> TokenStream {
    expand(Derive::ToPrimitive, input)
}

#[doc = include_str!("../docs/zorv_ops.md")]
#[proc_macro_derive(ZorvOps)]
pub fn zorv_ops(input: TokenStream) -> TokenStream {
    expand(Derive::ZorvOps, input)
}

#[doc = include_str!("../docs/zorv_cast.md")]
#[proc_macro_derive(ZorvCast, attributes(zorv_traits))]
pub fn zorv_cast(input: TokenStream) -> TokenStream {
    expand(Derive::ZorvCast, input)
}

#[doc = include_str!("../docs/zero.md")]
#[proc_macro_derive(Zero, attributes(zorv_traits))]
pub fn zero(input: TokenStream) -> TokenStream {
    expand(Derive::Zero, input)
}

#[doc = include_str!("../docs/one.md")]
#[proc_macro_derive(One, attributes(zorv_traits))]
pub fn one(input: TokenStream) -> TokenStream {
    expand(Derive::One, input)
}

#[doc = include_str!("../docs/zorv.md")]
#[proc_macro_derive(Zorv, attributes(zorv_traits))]
pub fn zorv(input: TokenStream) -> TokenStream {
    expand(Derive::Zorv, input)
}

#[doc = include_str!("../docs/float.md")]
#[proc_macro_derive(Float, attributes(zorv_traits))]
pub fn float(input: TokenStream) -> TokenStream {
    expand(Derive::Float, input)
}

#[doc = include_str!("../docs/signed.md")]
#[proc_macro_derive(Signed, attributes(zorv_traits))]
pub fn signed(input: TokenStream) -> TokenStream {
    expand(Derive::Signed, input)
}

#[doc = include_str!("../docs/unsigned.md")]
#[proc_macro_derive(Unsigned, attributes(zorv_traits))]
pub fn unsigned(input: TokenStream) -> TokenStream {
    expand(Derive::Unsigned, input)
}
