//! `FromPrimitive` and `ToPrimitive` on real enums and newtypes, compiled
//! and run.

use zorv_derive::{FromPrimitive, ToPrimitive};
use zorv_traits::{FromPrimitive as _, ToPrimitive as _};

#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
enum Color {
    Red,
    Blue,
    Green = 42,
    Shade = -7,
    Bright = 1 << 4,
}

#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
#[repr(u8)]
enum Level {
    Low = 1,
    High = u8::MAX,
}

#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
#[repr(u64)]
enum Mask {
    Clear = 0,
    Top = 1 << 63,
    All = u64::MAX,
}

#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
enum Nothing {}

#[test]
fn every_variant_round_trips_through_its_discriminant() {
    let cases = [
        (Color::Red, 0),
        (Color::Blue, 1),
        (Color::Green, 42),
        (Color::Shade, -7),
        (Color::Bright, 16),
    ];
    for (color, discriminant) in cases {
        assert_eq!(color.to_i64(), Some(discriminant), "{color:?}");
        assert_eq!(Color::from_i64(discriminant), Some(color), "{color:?}");
        assert_eq!(color.to_u64(), Some(discriminant as u64), "{color:?}");
        assert_eq!(
            Color::from_u64(discriminant as u64),
            Some(color),
            "{color:?}"
        );
    }
    for (level, discriminant) in [(Level::Low, 1), (Level::High, 255)] {
        assert_eq!(level.to_u64(), Some(discriminant), "{level:?}");
        assert_eq!(Level::from_u64(discriminant), Some(level), "{level:?}");
        assert_eq!(level.to_u8(), Some(discriminant as u8), "{level:?}");
        assert_eq!(Level::from_u8(discriminant as u8), Some(level), "{level:?}");
    }
}

#[test]
fn numbers_no_variant_has_are_none() {
    for n in [2, 41, 43, -1, i64::MIN, i64::MAX] {
        assert_eq!(Color::from_i64(n), None, "{n}");
    }
    assert_eq!(Color::from_u64(u64::MAX), None);
    assert_eq!(Level::from_i64(0), None);
    assert_eq!(Level::from_u16(256), None);
    assert_eq!(Nothing::from_i64(0), None);
    assert_eq!(Nothing::from_u64(0), None);
}

#[test]
fn the_u64_conversions_reinterpret_the_i64_ones_without_a_range_check() {
    // A negative discriminant reads as its two's complement.
    assert_eq!(Color::Shade.to_u64(), Some((-7i64) as u64));
    assert_eq!(Color::from_u64((-7i64) as u64), Some(Color::Shade));
    // Discriminants above `i64::MAX` survive the trip through `i64`.
    let cases = [
        (Mask::Clear, 0),
        (Mask::Top, 1 << 63),
        (Mask::All, u64::MAX),
    ];
    for (mask, discriminant) in cases {
        assert_eq!(mask.to_u64(), Some(discriminant), "{mask:?}");
        assert_eq!(Mask::from_u64(discriminant), Some(mask), "{mask:?}");
        assert_eq!(mask.to_i64(), Some(discriminant as i64), "{mask:?}");
        assert_eq!(Mask::from_i64(discriminant as i64), Some(mask), "{mask:?}");
    }
    assert_eq!(Mask::All.to_i64(), Some(-1));
}

#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
struct Count(u32);

#[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
pub struct Meters(pub f64);

#[test]
fn newtypes_forward_every_conversion_to_the_inner_type() {
    assert_eq!(Count::from_i64(-1), None);
    assert_eq!(Count::from_u8(7), Some(Count(7)));
    assert_eq!(Count::from_u64(u64::from(u32::MAX) + 1), None);
    assert_eq!(Count::from_f64(3.0), Some(Count(3)));
    assert_eq!(Count(300).to_u8(), None);
    assert_eq!(Count(300).to_i16(), Some(300));
    assert_eq!(Count(u32::MAX).to_i32(), None);
    assert_eq!(Count(5).to_f32(), Some(5.0));
    assert_eq!(Meters::from_i8(-3), Some(Meters(-3.0)));
    assert_eq!(Meters::from_u128(1 << 100), Some(Meters(2f64.powi(100))));
    assert_eq!(Meters(2.5).to_i64(), Some(2));
    assert_eq!(Meters(-1.0).to_u64(), None);
    assert_eq!(Meters(1.5).to_f64(), Some(1.5));
}

/// Fragments of a declarative macro reach the derives inside invisible groups.
macro_rules! numbered {
    ($name:ident { $($variant:ident = $value:expr),* $(,)? }) => {
        #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
        enum $name {
            $($variant = $value),*
        }
    };
}

numbered!(Digit { Zero = 0, Seven = 7, Minus = -(1 + 1) });

#[test]
fn a_macro_generated_enum_derives_both() {
    for (digit, value) in [(Digit::Zero, 0), (Digit::Seven, 7), (Digit::Minus, -2)] {
        assert_eq!(digit.to_i64(), Some(value), "{digit:?}");
        assert_eq!(Digit::from_i64(value), Some(digit), "{digit:?}");
    }
    assert_eq!(Digit::from_i64(1), None);
}

mod renamed {
    //! The trait crate under another name, given by the attribute.
    use zorv_derive::{FromPrimitive, ToPrimitive};
    use zorv_traits as numeric;

    #[derive(Debug, PartialEq, FromPrimitive, ToPrimitive)]
    #[zorv_traits = "numeric"]
    enum Side {
        Left = -1,
        Right = 1,
    }

    #[derive(Debug, PartialEq, FromPrimitive, ToPrimitive)]
    #[zorv_traits = "numeric"]
    struct Ratio(f32);

    #[test]
    fn an_explicit_path_reaches_the_trait_crate() {
        assert_eq!(
            <Side as numeric::FromPrimitive>::from_i64(-1),
            Some(Side::Left)
        );
        assert_eq!(
            <Side as numeric::ToPrimitive>::to_i64(&Side::Right),
            Some(1)
        );
        assert_eq!(
            <Ratio as numeric::FromPrimitive>::from_u8(2),
            Some(Ratio(2.0))
        );
        assert_eq!(
            <Ratio as numeric::ToPrimitive>::to_i32(&Ratio(-2.5)),
            Some(-2)
        );
    }
}
