//! A tour of the derives on real types: each line prints what a derived
//! method returns.

use std::num::Wrapping;
use std::ops::{Add, Mul};

use zorv_derive::{One, Zero};
use zorv_traits::{One as _, Zero as _};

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
