//! The traits whose methods the derives give a type, in scope with one
//! line: `use zorv_traits::prelude::*;`.
//!
//! They come in without their names (`Zero as _` and so on), so the glob
//! adds no name to your module. A named glob import is shadowed by any item
//! of the same name, such as your own `enum Signed`, and the trait then
//! drops out of scope without a word; an anonymous one cannot be shadowed,
//! and cannot clash with the derive macros of the same names or with
//! another crate's prelude. To name a trait, in `Signed::abs_sub(&a, &b)`
//! or a bound such as `T: Float`, import it by name beside the prelude.
//!
//! [`ZorvCast`](crate::ZorvCast) is left out: with it in scope, a call of
//! `From::from` through a primitive type, such as `f64::from(3_u8)`, has
//! two candidates and no longer compiles (E0034). Import it by name and
//! call it as `<Meters as ZorvCast>::from(3_u8)`. [`ZorvOps`](crate::ZorvOps)
//! and [`Unsigned`](crate::Unsigned) have no methods to bring in.
//!
//! ```
//! use zorv_traits::prelude::*;
//!
//! assert_eq!(u8::from_i64(255), Some(255));
//! assert_eq!(300_u16.to_u8(), None);
//! assert!(f64::zero().is_zero());
//! assert_eq!(f64::from_str_radix("ff.8", 16), Ok(255.5));
//! assert_eq!(f64::from(3_u8), 3.0);
//! ```

pub use crate::{
    Float as _, FromPrimitive as _, One as _, Signed as _, ToPrimitive as _, Zero as _, Zorv as _,
};
