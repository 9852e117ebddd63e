use zorv_traits::{FromPrimitive, ToPrimitive};

// `ZorvCast::from` is left unimported, as it would make `u128::from` and
// the like ambiguous.
use zorv_traits as zt;

/// Asserts each `actual => expected` pair, naming the failing expression.
macro_rules! cases {
    ($($actual:expr => $expected:expr),* $(,)?) => {$(
        assert_eq!($actual, $expected, "{}", stringify!($actual));
    )*};
}

/// A type that implements only the required conversion methods, so every
/// other conversion goes through the provided defaults.
#[derive(Debug, PartialEq)]
struct Num(i128);

impl FromPrimitive for Num {
    fn from_i64(n: i64) -> Option<Self> {
        Some(Num(n.into()))
    }
    fn from_u64(n: u64) -> Option<Self> {
        Some(Num(n.into()))
    }
}

impl ToPrimitive for Num {
    fn to_i64(&self) -> Option<i64> {
        self.0.try_into().ok()
    }
    fn to_u64(&self) -> Option<u64> {
        self.0.try_into().ok()
    }
}

const TWO_POW_63: f64 = 9_223_372_036_854_775_808.0;
const TWO_POW_64: f64 = 18_446_744_073_709_551_616.0;
/// The largest `f64` below 2^64.
const BELOW_TWO_POW_64: f64 = 18_446_744_073_709_549_568.0;

#[test]
fn integers_from_integers_check_range() {
    cases! {
        u8::from_i64(255) => Some(255),
        u8::from_i64(256) => None,
        u8::from_i64(-1) => None,
        i8::from_i64(-128) => Some(-128),
        i8::from_i64(-129) => None,
        i8::from_u64(127) => Some(127),
        i8::from_u64(128) => None,
        u64::from_i64(-1) => None,
        i64::from_u64(u64::MAX) => None,
        u64::from_u64(u64::MAX) => Some(u64::MAX),
        u16::from_usize(65_536) => None,
        u16::from_i32(-1) => None,
        isize::from_isize(isize::MIN) => Some(isize::MIN),
        i128::from_u128(u128::MAX) => None,
        i128::from_u128(i128::MAX as u128) => Some(i128::MAX),
        i128::from_i128(i128::MIN) => Some(i128::MIN),
        u128::from_u128(u128::MAX) => Some(u128::MAX),
        u128::from_i128(-1) => None,
        u32::from_i128(u32::MAX.into()) => Some(u32::MAX),
    }
}

#[test]
fn integers_from_floats_truncate_within_range() {
    cases! {
        i8::from_f64(-128.9) => Some(-128),
        i8::from_f64(-129.0) => None,
        i8::from_f64(127.99) => Some(127),
        i8::from_f64(128.0) => None,
        u8::from_f64(-0.99) => Some(0),
        u8::from_f64(-1.0) => None,
        u8::from_f32(255.5) => Some(255),
        u32::from_f32(f32::NAN) => None,
        u32::from_f64(f64::INFINITY) => None,
        i64::from_f64(f64::NEG_INFINITY) => None,
        i64::from_f64(-TWO_POW_63) => Some(i64::MIN),
        i64::from_f64(TWO_POW_63) => None,
        u64::from_f64(BELOW_TWO_POW_64) => Some(BELOW_TWO_POW_64 as u64),
        u64::from_f64(TWO_POW_64) => None,
        u128::from_f64(1e30) => Some(1_000_000_000_000_000_019_884_624_838_656),
        u128::from_f32(f32::MAX) => Some(f32::MAX as u128),
        i128::from_f64(-(2.0_f64.powi(127))) => Some(i128::MIN),
        i128::from_f64(2.0_f64.powi(127)) => None,
    }
}

#[test]
fn floats_from_anything_round_to_nearest() {
    cases! {
        f32::from_i8(-3) => Some(-3.0),
        f32::from_f64(1e300) => Some(f32::INFINITY),
        f32::from_f64(0.1) => Some(0.1_f32),
        f64::from_u128(u128::MAX) => Some(2.0_f64.powi(128)),
        f64::from_i64(i64::MIN) => Some(-TWO_POW_63),
        f64::from_u64(u64::MAX) => Some(TWO_POW_64),
    }
    assert!(f64::from_f64(f64::NAN).is_some_and(f64::is_nan));
}

#[test]
fn provided_from_methods_go_through_i64_or_u64() {
    cases! {
        Num::from_i128(u64::MAX.into()) => Some(Num(u64::MAX.into())),
        Num::from_i128(i64::MIN.into()) => Some(Num(i64::MIN.into())),
        Num::from_i128(i128::MAX) => None,
        Num::from_i128(i128::from(i64::MIN) - 1) => None,
        Num::from_u128(u128::from(u64::MAX) + 1) => None,
        Num::from_isize(-7) => Some(Num(-7)),
        Num::from_usize(usize::MAX) => Some(Num(usize::MAX as i128)),
        Num::from_u8(200) => Some(Num(200)),
        Num::from_f64(-0.5) => Some(Num(0)),
        Num::from_f64(-TWO_POW_63) => Some(Num(i64::MIN.into())),
        Num::from_f64(BELOW_TWO_POW_64) => Some(Num(BELOW_TWO_POW_64 as i128)),
        Num::from_f64(TWO_POW_64) => None,
        Num::from_f64(f64::NAN) => None,
        Num::from_f32(-2.5) => Some(Num(-2)),
    }
}

#[test]
fn integers_to_primitives_check_range() {
    cases! {
        300_u16.to_i8() => None,
        300_u16.to_u8() => None,
        255_u16.to_u8() => Some(255),
        (-1_i32).to_u32() => None,
        (-1_i64).to_usize() => None,
        (-128_i16).to_i8() => Some(-128),
        u64::MAX.to_i64() => None,
        u64::MAX.to_i128() => Some(u64::MAX.into()),
        i128::MIN.to_i128() => Some(i128::MIN),
        i128::MIN.to_i64() => None,
        u128::MAX.to_i128() => None,
        u128::MAX.to_u128() => Some(u128::MAX),
        isize::MIN.to_isize() => Some(isize::MIN),
        u128::MAX.to_f32() => Some(f32::INFINITY),
        u128::MAX.to_f64() => Some(2.0_f64.powi(128)),
        16_777_217_u32.to_f32() => Some(16_777_216.0),
    }
}

#[test]
fn floats_to_primitives_check_range() {
    cases! {
        255.9_f64.to_u8() => Some(255),
        256.0_f64.to_u8() => None,
        (-0.5_f64).to_u8() => Some(0),
        (-1.5_f32).to_i8() => Some(-1),
        f64::NAN.to_i32() => None,
        f64::INFINITY.to_u64() => None,
        f32::NEG_INFINITY.to_i128() => None,
        (-2_147_483_648.5_f64).to_i32() => Some(i32::MIN),
        (-2_147_483_649.0_f64).to_i32() => None,
        2_147_483_647.9_f64.to_i32() => Some(i32::MAX),
        2_147_483_648.0_f64.to_i32() => None,
        BELOW_TWO_POW_64.to_u64() => Some(BELOW_TWO_POW_64 as u64),
        TWO_POW_64.to_u64() => None,
        f32::MAX.to_u128() => Some(f32::MAX as u128),
        f32::MAX.to_i128() => None,
        f64::MAX.to_u128() => None,
        1e300_f64.to_f32() => Some(f32::INFINITY),
        0.1_f32.to_f64() => Some(f64::from(0.1_f32)),
    }
    assert!(f64::NAN.to_f32().is_some_and(f32::is_nan));
}

#[test]
fn provided_to_methods_go_through_i64_or_u64() {
    cases! {
        Num(u64::MAX.into()).to_i128() => Some(u64::MAX.into()),
        Num(-1).to_i128() => Some(-1),
        Num(i128::MAX).to_i128() => None,
        Num(-1).to_u128() => None,
        Num(200).to_i8() => None,
        Num(200).to_u8() => Some(200),
        Num(-200).to_i16() => Some(-200),
        Num(-1).to_usize() => None,
        Num(-1).to_f32() => Some(-1.0),
        Num(u64::MAX.into()).to_f64() => Some(TWO_POW_64),
        Num(i128::MAX).to_f64() => None,
    }
}

#[test]
fn cast_uses_the_target_conversion() {
    cases! {
        <u8 as zt::ZorvCast>::from(300_i32) => None,
        <u8 as zt::ZorvCast>::from(255.7_f32) => Some(255),
        <i16 as zt::ZorvCast>::from(-1.5_f64) => Some(-1),
        <i128 as zt::ZorvCast>::from(u64::MAX) => Some(u64::MAX.into()),
        <usize as zt::ZorvCast>::from(-1_i8) => None,
        <u32 as zt::ZorvCast>::from(f32::NAN) => None,
        <u64 as zt::ZorvCast>::from(Num(u64::MAX.into())) => Some(u64::MAX),
        <f64 as zt::ZorvCast>::from(u64::MAX) => Some(TWO_POW_64),
        <f32 as zt::ZorvCast>::from(Num(-3)) => Some(-3.0),
        <f32 as zt::ZorvCast>::from(Num(i128::MAX)) => None,
    }
}
