//! The forwarding derives on real newtypes, compiled and run: every derived
//! method must give what the inner type's own method gives.

use std::fmt::Debug;
use std::ops::{Add, Div, Mul, Neg, Rem, Sub};

use zorv_derive::{
    Float, FromPrimitive, One, Signed, ToPrimitive, Unsigned, Zero, Zorv, ZorvCast, ZorvOps,
};
use zorv_traits::{Float, One, Signed, ToPrimitive, Unsigned, Zero, Zorv, ZorvCast, ZorvOps};

#[derive(
    Clone,
    Copy,
    PartialEq,
    PartialOrd,
    Debug,
    ZorvOps,
    Zero,
    One,
    Zorv,
    ZorvCast,
    ToPrimitive,
    FromPrimitive,
    Float,
    Signed,
)]
struct Meters(f64);

#[derive(
    Clone,
    Copy,
    PartialEq,
    PartialOrd,
    Debug,
    ZorvOps,
    Zero,
    One,
    Zorv,
    ZorvCast,
    ToPrimitive,
    FromPrimitive,
    Float,
    Signed,
)]
struct Celsius(f32);

#[derive(Clone, Copy, PartialEq, Debug, ZorvOps, Zero, One, Zorv, Signed)]
struct Score(i32);

#[derive(Clone, Copy, PartialEq, Debug, Unsigned, ToPrimitive, ZorvCast)]
struct Count(u32);

#[derive(Unsigned)]
enum Level {
    Low,
    High,
}

#[derive(Unsigned)]
struct Nothing;

/// `Unsigned` has no methods: that these types meet its bound is the check.
const _: () = {
    const fn unsigned<T: Unsigned>(_: &T) {}
    unsigned(&Count(7));
    unsigned(&Level::Low);
    unsigned(&Level::High);
    unsigned(&Nothing);
};

/// A newtype under test and the type it wraps.
trait Newtype: Copy + Debug {
    type Inner: Copy + Debug + Same;
    fn new(inner: Self::Inner) -> Self;
    fn get(self) -> Self::Inner;
}

macro_rules! newtype {
    ($($name:ident($inner:ty)),*) => {$(
        impl Newtype for $name {
            type Inner = $inner;
            fn new(inner: $inner) -> Self {
                $name(inner)
            }
            fn get(self) -> $inner {
                self.0
            }
        }
    )*};
}

newtype!(Meters(f64), Celsius(f32), Score(i32), Count(u32));

/// `Signed` needs `Neg`, which no derive forwards.
macro_rules! neg {
    ($($name:ident),*) => {$(
        impl Neg for $name {
            type Output = Self;
            fn neg(self) -> Self {
                $name(-self.0)
            }
        }
    )*};
}

neg!(Meters, Celsius, Score);

/// Equality that tells `0.0` from `-0.0` and takes any NaN for any other.
trait Same: Copy + Debug {
    fn same(self, other: Self) -> bool;
}

impl Same for f64 {
    fn same(self, other: Self) -> bool {
        self.to_bits() == other.to_bits() || (self.is_nan() && other.is_nan())
    }
}

impl Same for f32 {
    fn same(self, other: Self) -> bool {
        self.to_bits() == other.to_bits() || (self.is_nan() && other.is_nan())
    }
}

impl Same for i32 {
    fn same(self, other: Self) -> bool {
        self == other
    }
}

impl Same for u32 {
    fn same(self, other: Self) -> bool {
        self == other
    }
}

macro_rules! assert_same {
    ($derived:expr, $inner:expr, $($call:tt)+) => {{
        let (derived, inner) = ($derived, $inner);
        assert!(
            derived.same(inner),
            "{}: derived {derived:?}, inner {inner:?}",
            format_args!($($call)+)
        );
    }};
}

/// Values of every kind a float can hold, in the float type `F`.
fn float_samples<F: Float>() -> Vec<F> {
    [
        0.0,
        -0.0,
        0.5,
        -1.5,
        2.0,
        3.75,
        -7.25,
        100.0,
        1e-40,
        f64::MIN_POSITIVE,
        1e300,
        f64::INFINITY,
        f64::NEG_INFINITY,
        f64::NAN,
    ]
    .into_iter()
    .map(|x| <F as ZorvCast>::from(x).expect("every f64 has a float value"))
    .collect()
}

/// Nonzero, and small enough that no operator overflows or divides by zero.
const INTEGER_OPERANDS: [i32; 7] = [7, -7, 3, -2, 1, 12, -100];

/// Pairs `(method, derived, inner)` of one shape, `$shape<T>` being the
/// method's type on `T`.
macro_rules! methods {
    ($newtype:ty, $inner:ty, $shape:ident: $($method:ident)*) => {
        [$((
            stringify!($method),
            <$newtype as Float>::$method as $shape<$newtype>,
            <$inner as Float>::$method as $shape<$inner>,
        )),*]
    };
}

type Constructor<T> = fn() -> T;
type Unary<T> = fn(T) -> T;
type Binary<T> = fn(T, T) -> T;
type Query<T> = fn(T) -> bool;

fn check_float<N>()
where
    N: Newtype + Float,
    N::Inner: Float,
{
    let samples = float_samples::<N::Inner>();
    let constructors = methods!(N, N::Inner, Constructor:
        nan infinity neg_infinity neg_zero min_value min_positive_value max_value epsilon);
    for (method, derived, inner) in constructors {
        assert_same!(derived().get(), inner(), "{method}()");
    }
    let unary = methods!(N, N::Inner, Unary:
        floor ceil round trunc fract abs signum recip sqrt exp exp2 ln log2 log10 cbrt
        sin cos tan asin acos atan exp_m1 ln_1p sinh cosh tanh asinh acosh atanh
        to_degrees to_radians);
    let binary = methods!(N, N::Inner, Binary: powf log max min abs_sub hypot atan2);
    let queries = methods!(N, N::Inner, Query:
        is_nan is_infinite is_finite is_normal is_sign_positive is_sign_negative);
    for &x in &samples {
        for (method, derived, inner) in unary {
            assert_same!(derived(N::new(x)).get(), inner(x), "{method}({x:?})");
        }
        for (method, derived, inner) in queries {
            assert_eq!(derived(N::new(x)), inner(x), "{method}({x:?})");
        }
        assert_eq!(N::new(x).classify(), x.classify(), "classify({x:?})");
        assert_eq!(
            N::new(x).integer_decode(),
            x.integer_decode(),
            "integer_decode({x:?})"
        );
        let ((sin, cos), (inner_sin, inner_cos)) = (N::new(x).sin_cos(), x.sin_cos());
        assert_same!(sin.get(), inner_sin, "sin_cos({x:?}).0");
        assert_same!(cos.get(), inner_cos, "sin_cos({x:?}).1");
        for n in [-3, -1, 0, 1, 2, 7] {
            assert_same!(N::new(x).powi(n).get(), x.powi(n), "powi({x:?}, {n})");
        }
        for &y in &samples {
            // Distinct operands in both orders catch swapped arguments.
            for (method, derived, inner) in binary {
                assert_same!(
                    derived(N::new(x), N::new(y)).get(),
                    inner(x, y),
                    "{method}({x:?}, {y:?})"
                );
            }
            for &z in &samples {
                assert_same!(
                    N::new(x).mul_add(N::new(y), N::new(z)).get(),
                    x.mul_add(y, z),
                    "mul_add({x:?}, {y:?}, {z:?})"
                );
            }
        }
    }
}

/// An operator's symbol, and its method on the newtype and on the inner type.
type Operator<N> = (&'static str, Binary<N>, Binary<<N as Newtype>::Inner>);

fn check_operators<N>(samples: &[N::Inner])
where
    N: Newtype + ZorvOps,
    N::Inner: ZorvOps,
{
    let operators: [Operator<N>; 5] = [
        ("+", Add::add, Add::add),
        ("-", Sub::sub, Sub::sub),
        ("*", Mul::mul, Mul::mul),
        ("/", Div::div, Div::div),
        ("%", Rem::rem, Rem::rem),
    ];
    for (operator, derived, inner) in operators {
        for &x in samples {
            for &y in samples {
                assert_same!(
                    derived(N::new(x), N::new(y)).get(),
                    inner(x, y),
                    "{x:?} {operator} {y:?}"
                );
            }
        }
    }
}

fn check_identities<N>(samples: &[N::Inner])
where
    N: Newtype + Zero + One,
    N::Inner: Zero + One,
{
    assert_same!(N::zero().get(), N::Inner::zero(), "zero()");
    assert_same!(N::one().get(), N::Inner::one(), "one()");
    for &x in samples {
        assert_eq!(N::new(x).is_zero(), x.is_zero(), "is_zero({x:?})");
        assert_eq!(N::new(x).is_one(), x.is_one(), "is_one({x:?})");
    }
}

/// The error type is the inner type's, which the bound on `N` checks.
fn check_from_str_radix<N, E>(rows: &[(&str, u32)])
where
    N: Newtype + Zorv<FromStrRadixErr = E>,
    N::Inner: Zorv<FromStrRadixErr = E>,
    E: PartialEq + Debug,
{
    for &(s, radix) in rows {
        let derived = N::from_str_radix(s, radix).map(N::get);
        let inner = N::Inner::from_str_radix(s, radix);
        match (derived, inner) {
            (Ok(derived), Ok(inner)) => assert_same!(derived, inner, "{s:?} in {radix}"),
            (Err(derived), Err(inner)) => assert_eq!(derived, inner, "{s:?} in {radix}"),
            (derived, inner) => panic!("{s:?} in {radix}: derived {derived:?}, inner {inner:?}"),
        }
    }
}

fn check_cast<N, T>(values: &[T])
where
    N: Newtype + ZorvCast,
    N::Inner: ZorvCast,
    T: ToPrimitive + Copy + Debug,
{
    for &value in values {
        let derived = <N as ZorvCast>::from(value).map(N::get);
        let inner = <N::Inner as ZorvCast>::from(value);
        let same = match (derived, inner) {
            (Some(derived), Some(inner)) => derived.same(inner),
            (derived, inner) => derived.is_none() && inner.is_none(),
        };
        assert!(
            same,
            "from({value:?}): derived {derived:?}, inner {inner:?}"
        );
    }
}

fn check_signed<N>(samples: &[N::Inner])
where
    N: Newtype + Signed,
    N::Inner: Signed,
{
    for &x in samples {
        let derived = N::new(x);
        assert_same!(Signed::abs(&derived).get(), Signed::abs(&x), "abs({x:?})");
        assert_same!(
            Signed::signum(&derived).get(),
            Signed::signum(&x),
            "signum({x:?})"
        );
        assert_eq!(
            Signed::is_positive(&derived),
            Signed::is_positive(&x),
            "is_positive({x:?})"
        );
        assert_eq!(
            Signed::is_negative(&derived),
            Signed::is_negative(&x),
            "is_negative({x:?})"
        );
        for &y in samples {
            assert_same!(
                Signed::abs_sub(&derived, &N::new(y)).get(),
                Signed::abs_sub(&x, &y),
                "abs_sub({x:?}, {y:?})"
            );
        }
    }
}

const FLOAT_TEXTS: [(&str, u32); 9] = [
    ("ff.8", 16),
    ("-1010.1", 2),
    ("-0", 10),
    ("1e3", 10),
    ("zz.i", 36),
    ("-inf", 16),
    ("", 10),
    ("-", 2),
    ("12", 2),
];

#[test]
fn float_newtypes_forward_every_float_method() {
    check_float::<Meters>();
    check_float::<Celsius>();
}

#[test]
fn float_newtypes_forward_the_other_traits() {
    check_operators::<Meters>(&float_samples());
    check_operators::<Celsius>(&float_samples());
    check_identities::<Meters>(&float_samples());
    check_identities::<Celsius>(&float_samples());
    check_from_str_radix::<Meters, _>(&FLOAT_TEXTS);
    check_from_str_radix::<Celsius, _>(&FLOAT_TEXTS);
    check_signed::<Meters>(&float_samples());
    check_signed::<Celsius>(&float_samples());
    check_cast::<Meters, _>(&[i64::MIN, -1, 0, u8::MAX.into()]);
    check_cast::<Meters, _>(&[u128::MAX]);
    check_cast::<Celsius, _>(&[f64::MAX, -0.0, 1e-50, f64::NAN]);
}

#[test]
fn an_integer_newtype_forwards_operators_identities_parsing_and_sign() {
    check_operators::<Score>(&INTEGER_OPERANDS);
    check_identities::<Score>(&[0, 1, -1, i32::MAX]);
    check_from_str_radix::<Score, _>(&[
        ("-7f", 16),
        ("zz", 36),
        ("+101", 2),
        ("2147483648", 10),
        ("", 10),
        ("12", 2),
    ]);
    // `abs` and `abs_sub` wrap at the ends of the range instead of failing.
    check_signed::<Score>(&[0, 1, -1, 7, -100, i32::MAX, i32::MIN]);
}

#[test]
fn an_unsigned_newtype_casts_with_its_inner_types_range() {
    check_cast::<Count, _>(&[-1_i64, 0, 7, u32::MAX.into(), i64::MAX]);
    check_cast::<Count, _>(&[3.9_f64, -0.5, -1.0, 4294967296.0, f64::NAN]);
    assert_eq!(<Count as ZorvCast>::from(300.7_f32), Some(Count(300)));
    assert_eq!(<Count as ZorvCast>::from(-1_i8), None);
}

mod renamed {
    //! The trait crate under another name, given by the attribute.
    use super::*;
    use zorv_traits as numeric;

    #[derive(
        Clone,
        Copy,
        PartialEq,
        PartialOrd,
        Debug,
        ZorvOps,
        Zero,
        One,
        Zorv,
        ZorvCast,
        ToPrimitive,
        FromPrimitive,
        Float,
        Signed,
    )]
    #[zorv_traits = "numeric"]
    pub struct Ratio(pub f64);
    newtype!(Ratio(f64));
    neg!(Ratio);

    #[derive(Unsigned)]
    #[zorv_traits = "numeric"]
    pub struct Flag;

    const _: () = {
        const fn unsigned<T: numeric::Unsigned>(_: &T) {}
        unsigned(&Flag);
    };

    #[test]
    fn an_explicit_path_reaches_the_trait_crate() {
        check_float::<Ratio>();
        check_operators::<Ratio>(&float_samples());
        check_from_str_radix::<Ratio, _>(&FLOAT_TEXTS);
        check_signed::<Ratio>(&float_samples());
        check_cast::<Ratio, _>(&[-1_i32, 7]);
    }
}
