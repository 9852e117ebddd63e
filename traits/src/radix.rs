//! Parsing floats written in any radix from 2 to 36.

use core::fmt;
use core::str::FromStr;

use crate::Float;

/// The error returned when a float cannot be parsed by
/// [`Zorv::from_str_radix`](crate::Zorv::from_str_radix).
///
/// In radix 10 the accepted syntax is exactly that of `str::parse`
/// (exponents, `inf`, `NaN` and so on). In any other radix it is an optional
/// `+` or `-` sign followed by digits with an optional `.` fraction (`"ff.8"`
/// in radix 16, `".1"` or `"1."` in radix 2); digits above 9 are letters in
/// either case. The words `inf`, `infinity` and `nan`, in any case and with an
/// optional sign, are accepted too, unless the radix is high enough to read
/// them as digits: in radix 36, `"nan"` is 30191.
///
/// ```
/// use zorv_traits::{FloatErrorKind, Zorv};
///
/// assert_eq!(f64::from_str_radix("-ff.8", 16), Ok(-255.5));
/// let err = f64::from_str_radix("12", 2).unwrap_err();
/// assert_eq!(err.kind, FloatErrorKind::Invalid);
/// ```
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct ParseFloatError {
    /// What went wrong.
    pub kind: FloatErrorKind,
}

/// The reason a float could not be parsed.
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum FloatErrorKind {
    /// The text was empty, or nothing but a sign.
    Empty,
    /// The text was not a number in the given radix.
    Invalid,
}

impl fmt::Display for ParseFloatError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(match self.kind {
            FloatErrorKind::Empty => "cannot parse float from empty string",
            FloatErrorKind::Invalid => "invalid float literal",
        })
    }
}

impl std::error::Error for ParseFloatError {}

impl From<FloatErrorKind> for ParseFloatError {
    fn from(kind: FloatErrorKind) -> Self {
        ParseFloatError { kind }
    }
}

/// Parses `s` as a float in base `radix`; see [`ParseFloatError`] for the
/// syntax.
///
/// # Panics
///
/// Panics if `radix` is not in `2..=36`, like the integer `from_str_radix`.
pub(crate) fn parse_float<F: Float + FromStr>(s: &str, radix: u32) -> Result<F, ParseFloatError> {
    assert!(
        (2..=36).contains(&radix),
        "from_str_radix: radix must lie in the range `[2, 36]`, not {radix}"
    );
    let (negative, body) = split_sign(s);
    if body.is_empty() {
        return Err(FloatErrorKind::Empty.into());
    }
    if radix == 10 {
        return s.parse().map_err(|_| FloatErrorKind::Invalid.into());
    }
    let magnitude: F = match parse_magnitude(body, radix) {
        Some(value) => value,
        None => parse_special(body).ok_or(FloatErrorKind::Invalid)?,
    };
    Ok(if negative { -magnitude } else { magnitude })
}

/// Splits off one leading sign, returning whether it was `-`.
fn split_sign(s: &str) -> (bool, &str) {
    if let Some(rest) = s.strip_prefix('-') {
        (true, rest)
    } else {
        (false, s.strip_prefix('+').unwrap_or(s))
    }
}

/// Reads the words for infinity and NaN, ignoring case.
fn parse_special<F: Float>(body: &str) -> Option<F> {
    if body.eq_ignore_ascii_case("inf") || body.eq_ignore_ascii_case("infinity") {
        Some(F::infinity())
    } else if body.eq_ignore_ascii_case("nan") {
        Some(F::nan())
    } else {
        None
    }
}

/// Reads unsigned `digits[.digits]` in base `radix` (at least one digit).
///
/// The significant digits are gathered into a `u64` as long as they fit,
/// which is more than the 53 bits an `f64` holds, with a power-of-`radix`
/// exponent counting the integer digits dropped and the fraction digits
/// kept. A dropped nonzero digit sets the lowest bit, far below the rounding
/// position, so that a value just above a halfway point is not taken for
/// one. That integer is then converted (rounding once) and scaled, which is
/// exact for the power-of-two radices unless the result is subnormal.
fn parse_magnitude<F: Float>(body: &str, radix: u32) -> Option<F> {
    let (integer, fraction) = match body.split_once('.') {
        Some((integer, fraction)) => (integer, fraction),
        None => (body, ""),
    };
    if integer.is_empty() && fraction.is_empty() {
        return None;
    }

    let base = u64::from(radix);
    let full = u64::MAX / base;
    let mut mantissa: u64 = 0;
    let mut exponent: i64 = 0;
    for c in integer.chars() {
        let digit = u64::from(c.to_digit(radix)?);
        if mantissa < full {
            mantissa = mantissa * base + digit;
        } else {
            exponent += 1;
            mantissa |= u64::from(digit != 0);
        }
    }
    for c in fraction.chars() {
        let digit = u64::from(c.to_digit(radix)?);
        if mantissa < full {
            mantissa = mantissa * base + digit;
            exponent -= 1;
        } else {
            mantissa |= u64::from(digit != 0);
        }
    }

    let value: F = <F as crate::ZorvCast>::from(mantissa)?;
    Some(if value.is_zero() {
        value
    } else {
        scale(value, radix, exponent)
    })
}

/// Returns `value * radix^exponent` for a positive finite `value`.
///
/// The power is applied in steps whose size fits a `u128` exactly and stays
/// far below the largest `f32`, so no step overflows on its own and very
/// small results are not flushed to zero early.
fn scale<F: Float>(mut value: F, radix: u32, exponent: i64) -> F {
    const STEP_LIMIT: u128 = 1 << 100;
    let base = u128::from(radix);
    let mut step_len: u32 = 1;
    while base.pow(step_len + 1) <= STEP_LIMIT {
        step_len += 1;
    }

    let mut remaining = exponent.unsigned_abs();
    while remaining > 0 && value.is_finite() && !value.is_zero() {
        let len = u32::try_from(remaining).map_or(step_len, |r| r.min(step_len));
        let power: F = <F as crate::ZorvCast>::from(base.pow(len)).unwrap_or_else(F::infinity);
        value = if exponent < 0 {
            value / power
        } else {
            value * power
        };
        remaining -= u64::from(len);
    }
    value
}
