//! A tour of the derives on real types: each line prints what a derived
//! method returns.

use std::num::Wrapping;
use std::ops::{Add, Mul};

use zorv_derive::{FromPrimitive, One, ToPrimitive, Zero};
use zorv_traits::{FromPrimitive as _, One as _, ToPrimitive as _, Zero as _};

/// A field-less enum, converted by its discriminants.
#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
enum Color {
    Red,
    Blue,
    Green = 42,
}

/// A percentage, with the conversions of `u8`.
#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
struct Percent(u8);

/// A length in meters, with the identities of `f64`.
#[derive(Debug, Clone, Copy, PartialEq, Zero, One)]
struct Meters(f64);

/// A wrapping counter, with the identities of `Wrapping<u8>`.
#[derive(Debug, Clone, Copy, PartialEq, Zero, One)]
struct Counter(Wrapping<u8>);

impl Add for Meters {
    type Output = Self;
    fn add(self, other: Self) -> Self {
        Meters(self.0 + other.0)
    }
}

impl Mul for Meters {
    type Output = Self;
    fn mul(self, other: Self) -> Self {
        Meters(self.0 * other.0)
    }
}

impl Add for Counter {
    type Output = Self;
    fn add(self, other: Self) -> Self {
        Counter(self.0 + other.0)
    }
}

impl Mul for Counter {
    type Output = Self;
    fn mul(self, other: Self) -> Self {
        Counter(self.0 * other.0)
    }
}

fn main() {
    println!("FromPrimitive and ToPrimitive");
    println!("  Color::from_i64(42)         = {:?}", Color::from_i64(42));
    println!("  Color::from_u64(7)          = {:?}", Color::from_u64(7));
    println!("  Color::Blue.to_i64()        = {:?}", Color::Blue.to_i64());
    println!("  Color::Green.to_u8()        = {:?}", Color::Green.to_u8());
    println!(
        "  Percent::from_i64(-1)       = {:?}",
        Percent::from_i64(-1)
    );
    println!(
        "  Percent::from_f64(99.5)     = {:?}",
        Percent::from_f64(99.5)
    );
    println!("  Percent(80).to_f32()        = {:?}", Percent(80).to_f32());
    println!("Zero and One");
    println!("  Meters::zero()              = {:?}", Meters::zero());
    println!("  Meters::one()               = {:?}", Meters::one());
    println!("  Meters(0.0).is_zero()       = {}", Meters(0.0).is_zero());
    println!("  Meters(1.0).is_one()        = {}", Meters(1.0).is_one());
    println!("  Meters(2.5).is_one()        = {}", Meters(2.5).is_one());
    let wrapped = Counter(Wrapping(255)) + Counter::one();
    println!(
        "  Counter(255) + one()        = {wrapped:?}, is_zero() = {}",
        wrapped.is_zero()
    );
}
