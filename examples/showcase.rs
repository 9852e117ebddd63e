//! The derives on a few typical types. Run it to see them at work, and run
//! `zorv-expand examples/showcase.rs` to see the code they generate.

use std::ops::Neg;

use zorv_derive::{
    Float, FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zero, Zorv, ZorvCast, ZorvOps,
};
use zorv_traits::{
    Float as _, FromPrimitive as _, One as _, ToPrimitive as _, Zero as _, ZorvCast,
};

/// A length in meters: a float newtype with the whole numeric interface of
/// `f64`, next to derives of the standard library.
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
    ToPrimitive,
    FromPrimitive,
    ZorvCast,
    Float,
    Signed,
)]
struct Meters(f64);

// `Float` and `Signed` need negation, which no derive provides.
impl Neg for Meters {
    type Output = Self;
    fn neg(self) -> Self {
        Meters(-self.0)
    }
}

/// A count of things: an unsigned integer newtype.
#[derive(Debug, Clone, Copy, PartialEq, ZorvOps, Zero, One, Unsigned)]
struct Count(u32);

/// A field-less enum, converted through its discriminants.
#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
enum Color {
    Red,
    Green,
    Blue = 42,
}

// Generated code reaches the trait crate as `zorv_traits` unless the type
// names another path: here the crate is also known as `num`.
use zorv_traits as num;

/// A level that converts to and from primitive numbers.
#[derive(Debug, PartialEq, zorv_derive::ToPrimitive, zorv_derive::FromPrimitive)]
#[zorv_traits = "num"]
struct Level(u8);

fn main() {
    let length = Meters(1.5) + Meters::one();
    println!("Meters(1.5) + one()     = {length:?}");
    println!("its square root         = {:?}", length.sqrt());
    println!("its floor as an i32     = {:?}", length.floor().to_i32());
    println!(
        "Meters from 7u8         = {:?}",
        <Meters as ZorvCast>::from(7u8)
    );
    println!("Count(3) * zero()       = {:?}", Count(3) * Count::zero());
    println!("Color from 42           = {:?}", Color::from_i64(42));
    println!("Color::Green as u64     = {:?}", Color::Green.to_u64());
    println!("Level from 300          = {:?}", Level::from_u16(300));
    println!("Level(7) as f32         = {:?}", Level(7).to_f32());
}
