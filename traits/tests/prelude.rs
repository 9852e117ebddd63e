//! `use zorv_traits::prelude::*;` puts the methods of every trait but
//! `ZorvCast` in scope: a call below that lost its trait would not compile.

/// Items named like the traits, which would shadow a named glob import and
/// so take its trait out of scope.
mod shadowing {
    #![allow(dead_code)]

    use zorv_traits::prelude::*;

    struct Float;
    struct FromPrimitive;
    struct One;
    enum Signed {}
    struct ToPrimitive;
    struct Zero;
    struct Zorv;

    #[test]
    fn every_trait_but_zorv_cast_is_in_scope_under_local_items_of_its_name() {
        assert_eq!(i32::from_i64(-5), Some(-5));
        assert_eq!(u8::from_f64(256.0), None);
        assert_eq!(300_u16.to_u8(), None);
        assert_eq!((-1_i8).to_u64(), None);
        assert_eq!(u32::zero(), 0);
        assert!(0.0_f64.is_zero());
        assert_eq!(i64::one(), 1);
        assert!(1_u8.is_one());
        assert_eq!(f64::from_str_radix("-ff.8", 16), Ok(-255.5));
        assert_eq!(i16::from_str_radix("-101", 2), Ok(-5));
        assert!(f64::nan().is_nan());
        assert_eq!(f32::epsilon(), f32::EPSILON);
        assert_eq!(3_i32.abs_sub(&5), 0);
        assert_eq!(7_i32.abs_sub(&5), 2);
    }

    #[test]
    fn from_conversions_of_primitives_stay_unambiguous() {
        // With `ZorvCast` in scope, each of these would have two `from`s.
        assert_eq!(f64::from(3_u8), 3.0);
        assert_eq!(u64::from(7_u32), 7);
        assert_eq!(i128::from(true), 1);
    }
}
