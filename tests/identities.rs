//! `Zero` and `One` on real newtypes, compiled and run.

use std::num::Wrapping;
use std::ops::{Add, Mul};

use zorv_derive::{One, Zero};
use zorv_traits::{One as _, Zero as _};

/// `Zero` needs `Add` and `One` needs `Mul`; forward both by hand.
macro_rules! add_and_mul {
    ($($name:ident),*) => {$(
        impl Add for $name {
            type Output = Self;
            fn add(self, other: Self) -> Self {
                $name(self.0 + other.0)
            }
        }
        impl Mul for $name {
            type Output = Self;
            fn mul(self, other: Self) -> Self {
                $name(self.0 * other.0)
            }
        }
    )*};
}

#[derive(Debug, Clone, Copy, PartialEq, Zero, One)]
struct Meters(f64);

#[derive(Debug, Clone, Copy, PartialEq, Zero, One)]
struct Counter(Wrapping<u8>);

#[derive(Debug, Clone, Copy, PartialEq, Zero)]
pub struct Score(pub i32);

#[derive(Debug, Clone, Copy, PartialEq, One)]
struct Factor(u64);

add_and_mul!(Meters, Counter, Score, Factor);

#[test]
fn identities_are_the_inner_types_wrapped() {
    assert_eq!(Meters::zero(), Meters(0.0));
    assert_eq!(Meters::one(), Meters(1.0));
    assert!(Meters(0.0).is_zero() && Meters(-0.0).is_zero());
    assert!(!Meters(1e-300).is_zero());
    assert!(Meters(1.0).is_one() && !Meters(0.999).is_one());
    assert_eq!(Counter::zero(), Counter(Wrapping(0)));
    assert_eq!(Counter::one(), Counter(Wrapping(1)));
    assert!(Counter(Wrapping(255u8) + Wrapping(1)).is_zero());
    assert_eq!(Score::zero(), Score(0));
    assert!(!Score(-1).is_zero());
    assert!(Factor(1).is_one() && !Factor(2).is_one());
}

#[test]
fn provided_methods_work_through_the_derived_ones() {
    let mut meters = Meters(5.0);
    meters.set_zero();
    assert_eq!(meters, Meters(0.0));
    meters.set_one();
    assert_eq!(meters, Meters(1.0));
}

mod renamed {
    //! The trait crate under another name, given by the attribute.
    use super::*;
    use zorv_traits as numeric;

    #[derive(Debug, PartialEq, Zero, One)]
    #[zorv_traits = "numeric"]
    pub struct Ratio(pub f32);
    add_and_mul!(Ratio);

    #[test]
    fn an_explicit_path_reaches_the_trait_crate() {
        assert_eq!(<Ratio as numeric::Zero>::zero(), Ratio(0.0));
        assert!(<Ratio as numeric::One>::is_one(&Ratio(1.0)));
    }
}

/// Fragments of a declarative macro reach the derive inside invisible groups.
macro_rules! newtype {
    ($vis:vis $name:ident($field_vis:vis $ty:ty), $path:literal) => {
        #[derive(Debug, PartialEq, Zero, One)]
        #[zorv_traits = $path]
        $vis struct $name($field_vis $ty);
        add_and_mul!($name);
    };
    ($vis:vis $name:ident($ty:ty)) => {
        #[derive(Debug, PartialEq, Zero, One)]
        $vis struct $name($ty);
        add_and_mul!($name);
    };
}

newtype!(pub Grams(pub f64), "zorv_traits");
newtype!(Seconds(Wrapping<u32>));
newtype!(pub(crate) Volts(i16));

#[test]
fn macro_generated_newtypes_derive_both() {
    assert_eq!(Grams::zero(), Grams(0.0));
    assert!(Grams(1.0).is_one());
    assert_eq!(Seconds::one(), Seconds(Wrapping(1)));
    assert!(Volts(0).is_zero() && Volts::one() == Volts(1));
}
