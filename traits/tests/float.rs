use std::fmt::Debug;
use std::num::FpCategory;
use std::panic;

use zorv_traits::{Float, FloatErrorKind, ParseFloatError, Zorv};

fn ok_f64(s: &str, radix: u32) -> f64 {
    f64::from_str_radix(s, radix).unwrap_or_else(|e| panic!("{s:?} in radix {radix}: {e}"))
}

#[test]
fn float_radix_parsing_accepts() {
    let third = 1.0 / 3.0;
    let long_binary = format!("1{}", "0".repeat(70));
    let min_subnormal = format!("0.{}1", "0".repeat(1073));
    let cases: &[(&str, u32, f64)] = &[
        ("0.1", 2, 0.5),
        ("+1.1", 2, 1.5),
        (".1", 2, 0.5),
        ("1.", 2, 1.0),
        ("0.0000001", 2, 1.0 / 128.0),
        ("0.1", 3, third),
        ("-ff.8", 16, -255.5),
        ("FF.8", 16, 255.5),
        ("0.8", 16, 0.5),
        ("1e3", 16, 483.0),
        ("0.000001", 16, 2f64.powi(-24)),
        // 1 + 2^-53 and 1 + 3 * 2^-53: halfway cases, rounded to even.
        ("1.00000000000008", 16, 1.0),
        ("1.00000000000018", 16, 1.0 + 2f64.powi(-51)),
        // Just above the first halfway case, by a digit beyond the 64 bits kept.
        ("1.000000000000080000001", 16, 1.0 + 2f64.powi(-52)),
        ("1000000000000080000001", 16, 2f64.powi(84) + 2f64.powi(32)),
        ("z", 36, 35.0),
        ("Z", 36, 35.0),
        ("zz.i", 36, 35.0 * 36.0 + 35.5),
        // Valid digits in radix 36, so not the special values.
        ("nan", 36, 30191.0),
        ("-inf", 36, -24171.0),
        ("10", 10, 10.0),
        ("-1.5e3", 10, -1500.0),
        ("1e-400", 10, 0.0),
        ("inf", 16, f64::INFINITY),
        ("-Infinity", 2, f64::NEG_INFINITY),
        ("+INF", 10, f64::INFINITY),
        (&long_binary, 2, 2f64.powi(70)),
        (&min_subnormal, 2, 5e-324),
        (&"1".repeat(1025), 2, f64::INFINITY),
    ];
    for &(s, radix, expected) in cases {
        assert_eq!(ok_f64(s, radix), expected, "{s:?} in radix {radix}");
    }

    for (s, radix) in [("NaN", 2), ("-nan", 16), ("nan", 10), ("NAN", 23)] {
        assert!(ok_f64(s, radix).is_nan(), "{s:?} in radix {radix}");
    }
    for (s, radix) in [("-0", 2), ("-0.0", 16), ("-0", 10)] {
        let zero = ok_f64(s, radix);
        assert!(
            zero == 0.0 && zero.is_sign_negative(),
            "{s:?} in radix {radix}"
        );
    }
}

#[test]
fn float_radix_parsing_f32() {
    let cases: &[(&str, u32, f32)] = &[
        ("0.1", 2, 0.5),
        ("-ff.8", 16, -255.5),
        // 2^24 - 0.5 is halfway between two f32 values; rounded to even.
        ("ffffff.8", 16, 16_777_216.0),
        ("0.1", 3, 1.0 / 3.0),
        ("z", 36, 35.0),
        ("1e39", 10, f32::INFINITY),
        ("-infinity", 8, f32::NEG_INFINITY),
    ];
    for &(s, radix, expected) in cases {
        assert_eq!(
            f32::from_str_radix(s, radix),
            Ok(expected),
            "{s:?} in radix {radix}"
        );
    }
}

#[test]
fn float_radix_parsing_rejects() {
    use FloatErrorKind::{Empty, Invalid};
    let cases: &[(&str, u32, FloatErrorKind)] = &[
        ("", 2, Empty),
        ("", 10, Empty),
        ("-", 16, Empty),
        ("+", 10, Empty),
        (".", 2, Invalid),
        ("-.", 16, Invalid),
        ("2", 2, Invalid),
        ("1e5", 2, Invalid),
        ("g", 16, Invalid),
        ("1.2.3", 16, Invalid),
        ("--1", 2, Invalid),
        ("+-1", 10, Invalid),
        (" 1", 16, Invalid),
        ("1 ", 10, Invalid),
        ("1_0", 16, Invalid),
        ("0x1f", 16, Invalid),
        ("infinite", 16, Invalid),
        ("abc", 10, Invalid),
        ("1,5", 36, Invalid),
    ];
    for &(s, radix, kind) in cases {
        let expected = Some(ParseFloatError { kind });
        assert_eq!(
            f64::from_str_radix(s, radix).err(),
            expected,
            "{s:?} in radix {radix}"
        );
        assert_eq!(
            f32::from_str_radix(s, radix).err(),
            expected,
            "{s:?} in radix {radix}"
        );
    }
}

#[test]
fn float_parse_errors_read_like_std() {
    for s in ["", "x"] {
        let ours = f64::from_str_radix(s, 10).unwrap_err();
        let std = s.parse::<f64>().unwrap_err();
        assert_eq!(ours.to_string(), std.to_string());
    }
}

#[test]
fn radix_out_of_range_panics() {
    for radix in [0, 1, 37] {
        let float = panic::catch_unwind(|| f64::from_str_radix("1", radix));
        let int = panic::catch_unwind(|| <i32 as Zorv>::from_str_radix("1", radix));
        assert!(float.is_err() && int.is_err(), "radix {radix}");
    }
}

#[test]
fn integer_radix_parsing_matches_inherent() {
    assert_eq!(<i8 as Zorv>::from_str_radix("-80", 16), Ok(i8::MIN));
    assert_eq!(<u32 as Zorv>::from_str_radix("zZ", 36), Ok(1295));
    for (s, radix) in [("80", 16), ("", 10), ("-", 10), ("12", 2), ("+7f", 16)] {
        assert_eq!(
            <i8 as Zorv>::from_str_radix(s, radix),
            i8::from_str_radix(s, radix),
            "{s:?} in radix {radix}"
        );
    }
}

/// Computes `mantissa * 2^exponent` exactly (for results that are
/// representable), in two steps so that neither power overflows.
fn ldexp(mantissa: u64, exponent: i16) -> f64 {
    let half = i32::from(exponent / 2);
    mantissa as f64 * 2f64.powi(half) * 2f64.powi(i32::from(exponent) - half)
}

#[test]
fn integer_decode_round_trips() {
    assert_eq!(Float::integer_decode(1.0_f64), (1 << 52, -52, 1));
    assert_eq!(Float::integer_decode(5e-324_f64), (1, -1074, 1));
    assert_eq!(Float::integer_decode(-0.0_f64), (0, -1074, -1));
    assert_eq!(Float::integer_decode(1.0_f32), (1 << 23, -23, 1));
    assert_eq!(Float::integer_decode(f32::from_bits(1)), (1, -149, 1));

    let f64_values = [
        1.0,
        -0.75,
        0.1,
        0.0,
        -0.0,
        f64::MIN_POSITIVE,
        -2.5e-310,
        5e-324,
        f64::MAX,
        f64::MIN,
        1e300,
    ];
    let f32_values = [-1.5_f32, 0.1, f32::MIN_POSITIVE, -1e-40, f32::MAX, 0.0];
    let decoded = f64_values
        .iter()
        .map(|&v| (v, Float::integer_decode(v)))
        .chain(
            f32_values
                .iter()
                .map(|&v| (f64::from(v), Float::integer_decode(v))),
        );
    for (value, (mantissa, exponent, sign)) in decoded {
        assert!(sign == 1 || sign == -1);
        assert_eq!(sign == -1, value.is_sign_negative(), "{value:e}");
        assert!(mantissa < 1 << 53, "{value:e}");
        assert_eq!(
            f64::from(sign) * ldexp(mantissa, exponent),
            value,
            "{value:e}"
        );
    }
}

#[test]
fn abs_sub_is_a_clamped_difference() {
    let cases = [
        (3.0, 1.0, 2.0),
        (1.0, 3.0, 0.0),
        (-1.0, -3.0, 2.0),
        (f64::INFINITY, f64::INFINITY, 0.0),
        (f64::INFINITY, 1.0, f64::INFINITY),
    ];
    for (a, b, expected) in cases {
        assert_eq!(Float::abs_sub(a, b), expected, "{a} - {b}");
    }
    assert!(Float::abs_sub(-0.0_f64, 0.0).is_sign_positive());
    assert!(Float::abs_sub(f64::NAN, 1.0).is_nan());
    assert!(Float::abs_sub(1.0_f32, f32::NAN).is_nan());
}

/// Checks the constructors and a few identities through the trait alone.
fn check_constants<F: Float + Debug>() {
    let one = F::one();
    let half = one / (one + one);

    assert!(F::nan().is_nan() && F::nan() != F::nan());
    assert!(F::infinity() > F::max_value() && F::infinity().is_infinite());
    assert_eq!(F::neg_infinity(), -F::infinity());
    assert!(F::neg_zero().is_zero() && F::neg_zero().is_sign_negative());
    assert_eq!(F::min_value(), -F::max_value());
    assert!(F::max_value().is_finite() && !F::nan().is_finite());
    assert!(F::min_positive_value().is_normal());
    let subnormal = F::min_positive_value() * half;
    assert_eq!(subnormal.classify(), FpCategory::Subnormal);
    assert!(!subnormal.is_normal() && subnormal > F::zero());
    assert!(one + F::epsilon() > one && one + F::epsilon() * half * half == one);
    assert_eq!(Float::max(F::nan(), one), one);
    assert_eq!(Float::min(one, F::nan()), one);
}

#[test]
fn float_constants() {
    check_constants::<f32>();
    check_constants::<f64>();
    assert_eq!(<f64 as Float>::min_value(), f64::MIN);
    assert_eq!(<f64 as Float>::min_positive_value(), f64::MIN_POSITIVE);
    assert_eq!(<f32 as Float>::epsilon(), f32::EPSILON);
}

/// Asserts that each `Float` method gives bit for bit what the inherent
/// method gives, over values that include the awkward ones.
macro_rules! same_as_inherent {
    ($t:ident) => {{
        let samples: [$t; 12] = [
            0.0, -0.0, 0.5, -2.5, 3.75, 1e-40, 1e30, -1e30,
            $t::MAX, $t::INFINITY, $t::NEG_INFINITY, $t::NAN,
        ];
        let same = |ours: $t, std: $t, what: &str| {
            assert!(ours.to_bits() == std.to_bits(), "{what}: {ours:e} vs {std:e}");
        };
        same_as_inherent!(@unary $t, samples, same, floor ceil round trunc fract abs signum
            recip sqrt exp exp2 ln log2 log10 cbrt sin cos tan asin acos atan exp_m1 ln_1p
            sinh cosh tanh asinh acosh atanh to_degrees to_radians);
        same_as_inherent!(@binary $t, samples, same, powf log max min hypot atan2);
        for x in samples {
            assert_eq!(Float::is_nan(x), x.is_nan());
            assert_eq!(Float::is_infinite(x), x.is_infinite());
            assert_eq!(Float::is_finite(x), x.is_finite());
            assert_eq!(Float::is_normal(x), x.is_normal());
            assert_eq!(Float::is_sign_positive(x), x.is_sign_positive());
            assert_eq!(Float::is_sign_negative(x), x.is_sign_negative());
            assert_eq!(Float::classify(x), x.classify());
            let (s, c) = Float::sin_cos(x);
            same(s, x.sin(), "sin_cos");
            same(c, x.cos(), "sin_cos");
            for n in [-3, 0, 2, 31] {
                same(Float::powi(x, n), x.powi(n), "powi");
            }
            for y in samples {
                same(Float::mul_add(x, y, 0.25), x.mul_add(y, 0.25), "mul_add");
            }
        }
    }};
    (@unary $t:ident, $samples:ident, $same:ident, $($method:ident)*) => {
        for x in $samples {
            $($same(Float::$method(x), $t::$method(x), stringify!($method));)*
        }
    };
    (@binary $t:ident, $samples:ident, $same:ident, $($method:ident)*) => {
        for x in $samples {
            for y in $samples {
                $($same(Float::$method(x, y), $t::$method(x, y), stringify!($method));)*
            }
        }
    };
}

#[test]
fn float_methods_match_the_primitives() {
    same_as_inherent!(f32);
    same_as_inherent!(f64);
}
