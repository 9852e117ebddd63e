use std::num::Wrapping;

use zorv_traits::{FromPrimitive, One, Signed, Unsigned, Zero, Zorv};

/// Asserts each `actual => expected` pair, naming the failing expression.
macro_rules! cases {
    ($($actual:expr => $expected:expr),* $(,)?) => {$(
        assert_eq!($actual, $expected, "{}", stringify!($actual));
    )*};
}

fn gcd<T: Zorv + Copy>(mut a: T, mut b: T) -> T {
    while !b.is_zero() {
        let r = a % b;
        a = b;
        b = r;
    }
    a
}

fn mean<T: Zorv + FromPrimitive + Copy>(values: &[T]) -> T {
    let sum = values.iter().fold(T::zero(), |sum, &v| sum + v);
    sum / T::from_usize(values.len()).expect("length fits")
}

#[test]
fn generic_arithmetic_through_zorv() {
    cases! {
        gcd(48_u8, 180) => 12,
        gcd(-48_i64, 18) => 6,
        gcd(7_u128, 0) => 7,
        mean(&[1_i32, 2, 4]) => 2,
        mean(&[1.0_f64, 2.0, 4.5]) => 2.5,
    }
}

#[test]
fn zero_and_one_on_primitives() {
    cases! {
        i32::zero() => 0,
        u128::one() => 1,
        f64::one() => 1.0,
        (-0.0_f64).is_zero() => true,
        f64::NAN.is_zero() => false,
        1e-300_f64.is_zero() => false,
        (-1_i8).is_one() => false,
        1.0_f32.is_one() => true,
    }
    let mut x = 42_i16;
    x.set_zero();
    assert_eq!(x, 0);
    x.set_one();
    assert_eq!(x, 1);
}

#[test]
fn zero_and_one_on_wrapping() {
    let mut w = Wrapping(255_u8);
    assert!(!w.is_zero() && !w.is_one());
    assert_eq!(w + Wrapping::one(), Wrapping::zero());
    assert_eq!(w * Wrapping::one(), w);
    w.set_one();
    assert!(w.is_one());
    w.set_zero();
    assert!(w.is_zero());
    assert_eq!(w, Wrapping(0));
}

#[test]
fn signed_integers() {
    cases! {
        Signed::abs(&-5_i32) => 5,
        Signed::abs(&i8::MIN) => i8::MIN,
        Signed::abs_sub(&5_i64, &3) => 2,
        Signed::abs_sub(&3_i64, &5) => 0,
        Signed::abs_sub(&3_i64, &3) => 0,
        Signed::abs_sub(&i8::MAX, &i8::MIN) => -1,
        Signed::signum(&-7_i16) => -1,
        Signed::signum(&0_i16) => 0,
        Signed::signum(&i128::MAX) => 1,
        0_isize.is_positive() => false,
        0_isize.is_negative() => false,
        1_i8.is_positive() => true,
        i64::MIN.is_negative() => true,
    }
}

#[test]
fn signed_floats() {
    cases! {
        Signed::abs(&-2.5_f64) => 2.5,
        Signed::abs(&-0.0_f64).is_sign_positive() => true,
        Signed::abs_sub(&5.0_f32, &3.0) => 2.0,
        Signed::abs_sub(&3.0_f32, &5.0) => 0.0,
        Signed::abs_sub(&f64::NAN, &1.0).is_nan() => true,
        Signed::signum(&-0.0_f64) => -1.0,
        Signed::signum(&0.0_f64) => 1.0,
        Signed::signum(&f64::NEG_INFINITY) => -1.0,
        Signed::signum(&f64::NAN).is_nan() => true,
        // Through the trait: the floats have deprecated inherent methods of
        // the same names.
        Signed::is_positive(&0.0_f64) => true,
        Signed::is_negative(&-0.0_f64) => true,
        Signed::is_positive(&-0.0_f64) => false,
        Signed::is_positive(&f64::INFINITY) => true,
        Signed::is_positive(&f32::NAN) => false,
        Signed::is_negative(&-f32::NAN) => false,
    }
}

enum Tone {}
struct Marker;

impl Unsigned for Tone {}
impl Unsigned for Marker {}

// `Unsigned` holds for the unsigned primitives and can be put on any type.
const _: fn() = || {
    fn assert_unsigned<T: Unsigned>() {}
    assert_unsigned::<u8>();
    assert_unsigned::<u16>();
    assert_unsigned::<u32>();
    assert_unsigned::<u64>();
    assert_unsigned::<u128>();
    assert_unsigned::<usize>();
    assert_unsigned::<Tone>();
    assert_unsigned::<Marker>();
};
