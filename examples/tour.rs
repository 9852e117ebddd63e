//! A tour of the derives on real types: each line prints what a derived
//! method returns.

use std::num::Wrapping;
use std::ops::{Add, Mul, Neg};

use zorv_derive::{
    Float, FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zero, Zorv, ZorvCast, ZorvOps,
};
use zorv_traits::{
    Float as _, FromPrimitive as _, One as _, Signed, ToPrimitive as _, Unsigned, Zero as _,
    Zorv as _, ZorvCast,
};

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

/// A voltage that is a whole `f64`: operators, casts, radix parsing, the
/// float interface and the sign, all forwarded.
#[derive(
    Debug,
    Clone,
    Copy,
    PartialEq,
    PartialOrd,
    ZorvOps,
    Zero,
    One,
    Zorv,
    ZorvCast,
    ToPrimitive,
    Float,
    Signed,
)]
struct Volts(f64);

/// A score that can go below zero.
#[derive(Debug, Clone, Copy, PartialEq, ZorvOps, Zero, One, Zorv, Signed)]
struct Score(i32);

/// A count that never does.
#[derive(Debug, Unsigned, ToPrimitive)]
struct Count(u32);

// `Signed` needs `Neg`, which no derive forwards.
impl Neg for Volts {
    type Output = Self;
    fn neg(self) -> Self {
        Volts(-self.0)
    }
}

impl Neg for Score {
    type Output = Self;
    fn neg(self) -> Self {
        Score(-self.0)
    }
}

/// Takes only the types marked `Unsigned`.
fn unsigned_to_u64<T: Unsigned + zorv_traits::ToPrimitive>(value: &T) -> Option<u64> {
    value.to_u64()
}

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
        "  Counter(Wrapping(255)) + Counter::one() = {wrapped:?}, is_zero() = {}",
        wrapped.is_zero()
    );
    println!("ZorvOps, ZorvCast, Zorv, Float, Signed and Unsigned");
    println!(
        "  Volts(1.5) + Volts(2.0)     = {:?}",
        Volts(1.5) + Volts(2.0)
    );
    println!(
        "  Volts(7.0) % Volts(2.5)     = {:?}",
        Volts(7.0) % Volts(2.5)
    );
    println!(
        "  <Volts as ZorvCast>::from(3_u8) = {:?}",
        <Volts as ZorvCast>::from(3_u8)
    );
    println!(
        "  Volts::from_str_radix(\"ff.8\", 16) = {:?}",
        Volts::from_str_radix("ff.8", 16)
    );
    println!("  Volts(2.0).sqrt()           = {:?}", Volts(2.0).sqrt());
    println!(
        "  Volts(8.0).log(Volts(2.0))  = {:?}",
        Volts(8.0).log(Volts(2.0))
    );
    println!("  Volts(0.0).sin_cos()        = {:?}", Volts(0.0).sin_cos());
    println!(
        "  Volts(0.5).integer_decode() = {:?}",
        Volts(0.5).integer_decode()
    );
    println!("  Volts::nan().is_nan()       = {}", Volts::nan().is_nan());
    println!(
        "  Signed::abs(&Volts(-3.0))   = {:?}",
        Signed::abs(&Volts(-3.0))
    );
    println!("  Score(-4).signum()          = {:?}", Score(-4).signum());
    println!("  Score(9) / Score(2)         = {:?}", Score(9) / Score(2));
    println!(
        "  Score::from_str_radix(\"-7f\", 16) = {:?}",
        Score::from_str_radix("-7f", 16)
    );
    println!(
        "  unsigned_to_u64(&Count(3))  = {:?}",
        unsigned_to_u64(&Count(3))
    );
}
