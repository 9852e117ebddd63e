//! The ten derives over proc-macro2's tokens, so that they run inside the
//! compiler (through `lib.rs`) and outside it (through the dump program)
//! alike. Each takes the parsed type and returns the generated items, or
//! panics with the message that the compiler shows as the derive's error.
//!
//! `quote!` gives every token it spells the call-site span; the type's name,
//! the variants and the inner type are interpolated from the parsed input
//! and keep the spans they had there.

use proc_macro2::{Span, TokenStream};
use quote::{quote, ToTokens};
use syn::{Data, DeriveInput, Expr, Fields, Ident, Lit, Meta, Type};

const NAMED_FIELD_NEWTYPE: &str =
    "zorv-derive doesn't know how to handle newtypes with named fields yet. \
     Please use a tuple-style newtype, or submit a PR!";
const NOT_A_NEWTYPE: &str = "This trait can only be derived for newtypes";
const NOT_A_STR: &str = "#[zorv_traits] attribute value must be a str";

/// The identifier under which the generated code names the trait crate, and
/// whether the user chose it with `#[zorv_traits = "..."]`.
struct ZorvTraits {
    path: Ident,
    explicit: bool,
}

impl ZorvTraits {
    /// The first `zorv_traits` attribute decides; the others are not read.
    fn new(input: &DeriveInput) -> Self {
        let Some(attr) = input
            .attrs
            .iter()
            .find(|attr| attr.path().is_ident("zorv_traits"))
        else {
            return ZorvTraits {
                path: Ident::new("_zorv_traits", Span::call_site()),
                explicit: false,
            };
        };
        match &attr.meta {
            Meta::NameValue(name_value) => match &name_value.value {
                Expr::Lit(expr) => match &expr.lit {
                    Lit::Str(path) => ZorvTraits {
                        path: Ident::new(&path.value(), path.span()),
                        explicit: true,
                    },
                    _ => panic!("{NOT_A_STR}"),
                },
                _ => panic!("{NOT_A_STR}"),
            },
            _ => panic!("{NOT_A_STR}"),
        }
    }

    /// A user who names the crate brings it into scope; otherwise the items
    /// go into an anonymous constant that imports it under the default
    /// alias, so that any number of them can stand in one module.
    fn wrap(&self, items: TokenStream) -> TokenStream {
        if self.explicit {
            return items;
        }
        quote! {
            #[allow(non_upper_case_globals, unused_qualifications)]
            const _: () = {
                #[allow(clippy::useless_attribute)]
                #[allow(rust_2018_idioms)]
                extern crate zorv_traits as _zorv_traits;
                #items
            };
        }
    }
}

impl ToTokens for ZorvTraits {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        self.path.to_tokens(tokens);
    }
}

/// The type of the one field of a tuple newtype.
fn newtype_inner(data: &Data) -> Option<&Type> {
    match data {
        Data::Struct(data) => match &data.fields {
            Fields::Unnamed(fields) if fields.unnamed.len() == 1 => Some(&fields.unnamed[0].ty),
            Fields::Named(fields) if fields.named.len() == 1 => panic!("{NAMED_FIELD_NEWTYPE}"),
            _ => None,
        },
        Data::Enum(_) | Data::Union(_) => None,
    }
}

fn require_newtype(input: &DeriveInput) -> &Type {
    newtype_inner(&input.data).unwrap_or_else(|| panic!("{NOT_A_NEWTYPE}"))
}

fn ident(text: &str) -> Ident {
    Ident::new(text, Span::call_site())
}

/// The primitive of each conversion method, in the order of the trait.
const PRIMITIVES: [&str; 14] = [
    "i64", "u64", "isize", "i8", "i16", "i32", "i128", "usize", "u8", "u16", "u32", "u128", "f32",
    "f64",
];

/// The variants of a field-less enum; a variant with fields ends the
/// expansion with the trait's message.
fn unit_variants<'a>(trait_name: &str, input: &'a DeriveInput) -> Option<Vec<&'a Ident>> {
    let Data::Enum(data) = &input.data else {
        return None;
    };
    let name = &input.ident;
    let variants = data.variants.iter().map(|variant| match variant.fields {
        Fields::Unit => &variant.ident,
        _ => panic!(
            "`{trait_name}` can be applied only to unitary enums and newtypes, {name}::{} is either struct or tuple",
            variant.ident
        ),
    });
    Some(variants.collect())
}

fn neither(trait_name: &str, input: &DeriveInput) -> ! {
    panic!(
        "`{trait_name}` can be applied only to enums and newtypes, {} is neither",
        input.ident
    )
}

pub fn from_primitive(input: &DeriveInput) -> TokenStream {
    let path = ZorvTraits::new(input);
    let name = &input.ident;
    let implementation = if let Some(inner) = newtype_inner(&input.data) {
        let methods = PRIMITIVES.iter().map(|primitive| {
            let method = ident(&format!("from_{primitive}"));
            let primitive = ident(primitive);
            quote! {
                #[inline]
                fn #method(n: #primitive) -> ::core::option::Option<Self> {
                    <#inner as #path::FromPrimitive>::#method(n).map(#name)
                }
            }
        });
        quote! {
            impl #path::FromPrimitive for #name {
                #(#methods)*
            }
        }
    } else if let Some(variants) = unit_variants("FromPrimitive", input) {
        let n = ident("n");
        let parameter = if variants.is_empty() {
            ident("_")
        } else {
            n.clone()
        };
        quote! {
            impl #path::FromPrimitive for #name {
                #[allow(trivial_numeric_casts)]
                #[inline]
                fn from_i64(#parameter: i64) -> ::core::option::Option<Self> {
                    #(
                        if #n == #name::#variants as i64 {
                            ::core::option::Option::Some(#name::#variants)
                        } else
                    )* {
                        ::core::option::Option::None
                    }
                }
                #[inline]
                fn from_u64(n: u64) -> ::core::option::Option<Self> {
                    Self::from_i64(n as i64)
                }
            }
        }
    } else {
        neither("FromPrimitive", input)
    };
    path.wrap(implementation)
}

pub fn to_primitive(input: &DeriveInput) -> TokenStream {
    let path = ZorvTraits::new(input);
    let name = &input.ident;
    let implementation = if let Some(inner) = newtype_inner(&input.data) {
        let methods = PRIMITIVES.iter().map(|primitive| {
            let method = ident(&format!("to_{primitive}"));
            let primitive = ident(primitive);
            quote! {
                #[inline]
                fn #method(&self) -> ::core::option::Option<#primitive> {
                    <#inner as #path::ToPrimitive>::#method(&self.0)
                }
            }
        });
        quote! {
            impl #path::ToPrimitive for #name {
                #(#methods)*
            }
        }
    } else if let Some(variants) = unit_variants("ToPrimitive", input) {
        let body = if variants.is_empty() {
            quote! { match *self {} }
        } else {
            quote! {
                ::core::option::Option::Some(match *self {
                    #(#name::#variants => #name::#variants as i64,)*
                })
            }
        };
        quote! {
            impl #path::ToPrimitive for #name {
                #[inline]
                #[allow(trivial_numeric_casts)]
                fn to_i64(&self) -> ::core::option::Option<i64> {
                    #body
                }
                #[inline]
                fn to_u64(&self) -> ::core::option::Option<u64> {
                    self.to_i64().map(|x| x as u64)
                }
            }
        }
    } else {
        neither("ToPrimitive", input)
    };
    path.wrap(implementation)
}

/// The operator traits and their methods.
const OPERATORS: [(&str, &str); 5] = [
    ("Add", "add"),
    ("Sub", "sub"),
    ("Mul", "mul"),
    ("Div", "div"),
    ("Rem", "rem"),
];

/// Names only the standard library, so it needs neither the trait crate's
/// path nor the wrapper.
pub fn zorv_ops(input: &DeriveInput) -> TokenStream {
    let inner = require_newtype(input);
    let name = &input.ident;
    OPERATORS
        .iter()
        .map(|(operator, method)| {
            let operator = ident(operator);
            let method = ident(method);
            quote! {
                impl ::core::ops::#operator for #name {
                    type Output = Self;
                    #[inline]
                    fn #method(self, other: Self) -> Self {
                        #name(<#inner as ::core::ops::#operator>::#method(self.0, other.0))
                    }
                }
            }
        })
        .collect()
}

pub fn zorv_cast(input: &DeriveInput) -> TokenStream {
    let inner = require_newtype(input);
    let path = ZorvTraits::new(input);
    let name = &input.ident;
    path.wrap(quote! {
        impl #path::ZorvCast for #name {
            #[inline]
            fn from<T: #path::ToPrimitive>(n: T) -> ::core::option::Option<Self> {
                <#inner as #path::ZorvCast>::from(n).map(#name)
            }
        }
    })
}

pub fn zero(input: &DeriveInput) -> TokenStream {
    identity(input, "Zero", "zero", "is_zero")
}

pub fn one(input: &DeriveInput) -> TokenStream {
    identity(input, "One", "one", "is_one")
}

fn identity(input: &DeriveInput, trait_name: &str, value: &str, test: &str) -> TokenStream {
    let inner = require_newtype(input);
    let path = ZorvTraits::new(input);
    let name = &input.ident;
    let (trait_name, value, test) = (ident(trait_name), ident(value), ident(test));
    path.wrap(quote! {
        impl #path::#trait_name for #name {
            #[inline]
            fn #value() -> Self {
                #name(<#inner as #path::#trait_name>::#value())
            }
            #[inline]
            fn #test(&self) -> bool {
                <#inner as #path::#trait_name>::#test(&self.0)
            }
        }
    })
}

pub fn zorv(input: &DeriveInput) -> TokenStream {
    let inner = require_newtype(input);
    let path = ZorvTraits::new(input);
    let name = &input.ident;
    path.wrap(quote! {
        impl #path::Zorv for #name {
            type FromStrRadixErr = <#inner as #path::Zorv>::FromStrRadixErr;
            #[inline]
            fn from_str_radix(s: &str, radix: u32) -> ::core::result::Result<Self, Self::FromStrRadixErr> {
                <#inner as #path::Zorv>::from_str_radix(s, radix).map(#name)
            }
        }
    })
}

/// How a method of `Float` forwards to the inner type.
enum Shape {
    /// `fn nan() -> Self`
    Constructor,
    /// `fn floor(self) -> Self`
    Unary,
    /// `fn is_nan(self) -> bool`, with the result type given.
    Query(Returns),
    /// `fn max(self, other: Self) -> Self`, with the operand's name given.
    TwoOperand(&'static str),
    /// `mul_add`
    Ternary,
    /// `powi`
    IntegerPower,
    /// `sin_cos`
    Pair,
}

/// The result types of the queries of `Float`.
enum Returns {
    Bool,
    Category,
    Decoded,
}

/// The methods of `Float`, in the order of the trait.
const FLOAT_METHODS: [(&str, Shape); 57] = [
    ("nan", Shape::Constructor),
    ("infinity", Shape::Constructor),
    ("neg_infinity", Shape::Constructor),
    ("neg_zero", Shape::Constructor),
    ("min_value", Shape::Constructor),
    ("min_positive_value", Shape::Constructor),
    ("max_value", Shape::Constructor),
    ("is_nan", Shape::Query(Returns::Bool)),
    ("is_infinite", Shape::Query(Returns::Bool)),
    ("is_finite", Shape::Query(Returns::Bool)),
    ("is_normal", Shape::Query(Returns::Bool)),
    ("classify", Shape::Query(Returns::Category)),
    ("floor", Shape::Unary),
    ("ceil", Shape::Unary),
    ("round", Shape::Unary),
    ("trunc", Shape::Unary),
    ("fract", Shape::Unary),
    ("abs", Shape::Unary),
    ("signum", Shape::Unary),
    ("is_sign_positive", Shape::Query(Returns::Bool)),
    ("is_sign_negative", Shape::Query(Returns::Bool)),
    ("mul_add", Shape::Ternary),
    ("recip", Shape::Unary),
    ("powi", Shape::IntegerPower),
    ("powf", Shape::TwoOperand("n")),
    ("sqrt", Shape::Unary),
    ("exp", Shape::Unary),
    ("exp2", Shape::Unary),
    ("ln", Shape::Unary),
    ("log", Shape::TwoOperand("base")),
    ("log2", Shape::Unary),
    ("log10", Shape::Unary),
    ("max", Shape::TwoOperand("other")),
    ("min", Shape::TwoOperand("other")),
    ("abs_sub", Shape::TwoOperand("other")),
    ("cbrt", Shape::Unary),
    ("hypot", Shape::TwoOperand("other")),
    ("sin", Shape::Unary),
    ("cos", Shape::Unary),
    ("tan", Shape::Unary),
    ("asin", Shape::Unary),
    ("acos", Shape::Unary),
    ("atan", Shape::Unary),
    ("atan2", Shape::TwoOperand("other")),
    ("sin_cos", Shape::Pair),
    ("exp_m1", Shape::Unary),
    ("ln_1p", Shape::Unary),
    ("sinh", Shape::Unary),
    ("cosh", Shape::Unary),
    ("tanh", Shape::Unary),
    ("asinh", Shape::Unary),
    ("acosh", Shape::Unary),
    ("atanh", Shape::Unary),
    ("integer_decode", Shape::Query(Returns::Decoded)),
    ("epsilon", Shape::Constructor),
    ("to_degrees", Shape::Unary),
    ("to_radians", Shape::Unary),
];

pub fn float(input: &DeriveInput) -> TokenStream {
    let inner = require_newtype(input);
    let path = ZorvTraits::new(input);
    let name = &input.ident;
    let forward = quote! { <#inner as #path::Float> };
    let methods = FLOAT_METHODS.iter().map(|(method, shape)| {
        let method = ident(method);
        match shape {
            Shape::Constructor => quote! {
                #[inline]
                fn #method() -> Self {
                    #name(#forward::#method())
                }
            },
            Shape::Unary => quote! {
                #[inline]
                fn #method(self) -> Self {
                    #name(#forward::#method(self.0))
                }
            },
            Shape::Query(returns) => {
                let result = match returns {
                    Returns::Bool => quote! { bool },
                    Returns::Category => quote! { ::core::num::FpCategory },
                    Returns::Decoded => quote! { (u64, i16, i8) },
                };
                quote! {
                    #[inline]
                    fn #method(self) -> #result {
                        #forward::#method(self.0)
                    }
                }
            }
            Shape::TwoOperand(operand) => {
                let operand = ident(operand);
                quote! {
                    #[inline]
                    fn #method(self, #operand: Self) -> Self {
                        #name(#forward::#method(self.0, #operand.0))
                    }
                }
            }
            Shape::Ternary => quote! {
                #[inline]
                fn #method(self, a: Self, b: Self) -> Self {
                    #name(#forward::#method(self.0, a.0, b.0))
                }
            },
            Shape::IntegerPower => quote! {
                #[inline]
                fn #method(self, n: i32) -> Self {
                    #name(#forward::#method(self.0, n))
                }
            },
            Shape::Pair => quote! {
                #[inline]
                fn #method(self) -> (Self, Self) {
                    let (x, y) = #forward::#method(self.0);
                    (#name(x), #name(y))
                }
            },
        }
    });
    path.wrap(quote! {
        impl #path::Float for #name {
            #(#methods)*
        }
    })
}

pub fn signed(input: &DeriveInput) -> TokenStream {
    let inner = require_newtype(input);
    let path = ZorvTraits::new(input);
    let name = &input.ident;
    let forward = quote! { <#inner as #path::Signed> };
    path.wrap(quote! {
        impl #path::Signed for #name {
            #[inline]
            fn abs(&self) -> Self {
                #name(#forward::abs(&self.0))
            }
            #[inline]
            fn abs_sub(&self, other: &Self) -> Self {
                #name(#forward::abs_sub(&self.0, &other.0))
            }
            #[inline]
            fn signum(&self) -> Self {
                #name(#forward::signum(&self.0))
            }
            #[inline]
            fn is_positive(&self) -> bool {
                #forward::is_positive(&self.0)
            }
            #[inline]
            fn is_negative(&self) -> bool {
                #forward::is_negative(&self.0)
            }
        }
    })
}

/// Takes any type: the trait has no method to forward.
pub fn unsigned(input: &DeriveInput) -> TokenStream {
    let path = ZorvTraits::new(input);
    let name = &input.ident;
    path.wrap(quote! {
        impl #path::Unsigned for #name {}
    })
}
