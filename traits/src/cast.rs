//! Checked conversions between the primitive number types.

/// Converts an `f64` to the integer type `$t`, truncating toward zero, when
/// the truncated value is in range; NaN and infinities never are.
///
/// Each integer range is `[MIN, MAX + 1)` where both ends are zero or a
/// power of two, so the bounds below are exact in `f64`.
macro_rules! f64_to_int {
    ($value:expr, $t:ty) => {{
        let value: f64 = $value;
        let lower = <$t>::MIN as f64;
        let upper = (<$t>::MAX / 2 + 1) as f64 * 2.0;
        let whole = value.trunc();
        if whole >= lower && whole < upper {
            Some(value as $t)
        } else {
            None
        }
    }};
}

/// Builds a value of `Self` from a primitive number, if it can be
/// represented.
///
/// Only [`from_i64`](FromPrimitive::from_i64) and
/// [`from_u64`](FromPrimitive::from_u64) are required; the other methods
/// range-check their argument and go through one of those two.
pub trait FromPrimitive: Sized {
    /// Converts an `i64`, or returns `None` if it is out of range.
    fn from_i64(n: i64) -> Option<Self>;

    /// Converts a `u64`, or returns `None` if it is out of range.
    fn from_u64(n: u64) -> Option<Self>;

    /// Converts an `isize`, or returns `None` if it is out of range.
    fn from_isize(n: isize) -> Option<Self> {
        i64::try_from(n).ok().and_then(Self::from_i64)
    }

    /// Converts an `i8`, or returns `None` if it is out of range.
    fn from_i8(n: i8) -> Option<Self> {
        Self::from_i64(n.into())
    }

    /// Converts an `i16`, or returns `None` if it is out of range.
    fn from_i16(n: i16) -> Option<Self> {
        Self::from_i64(n.into())
    }

    /// Converts an `i32`, or returns `None` if it is out of range.
    fn from_i32(n: i32) -> Option<Self> {
        Self::from_i64(n.into())
    }

    /// Converts an `i128`, or returns `None` if it is out of range.
    ///
    /// The default goes through `from_i64` when `n` fits an `i64`, else
    /// through `from_u64` when it fits a `u64`.
    fn from_i128(n: i128) -> Option<Self> {
        match i64::try_from(n) {
            Ok(n) => Self::from_i64(n),
            Err(_) => u64::try_from(n).ok().and_then(Self::from_u64),
        }
    }

    /// Converts a `usize`, or returns `None` if it is out of range.
    fn from_usize(n: usize) -> Option<Self> {
        u64::try_from(n).ok().and_then(Self::from_u64)
    }

    /// Converts a `u8`, or returns `None` if it is out of range.
    fn from_u8(n: u8) -> Option<Self> {
        Self::from_u64(n.into())
    }

    /// Converts a `u16`, or returns `None` if it is out of range.
    fn from_u16(n: u16) -> Option<Self> {
        Self::from_u64(n.into())
    }

    /// Converts a `u32`, or returns `None` if it is out of range.
    fn from_u32(n: u32) -> Option<Self> {
        Self::from_u64(n.into())
    }

    /// Converts a `u128`, or returns `None` if it is out of range.
    fn from_u128(n: u128) -> Option<Self> {
        u64::try_from(n).ok().and_then(Self::from_u64)
    }

    /// Converts an `f32`; see [`from_f64`](FromPrimitive::from_f64).
    fn from_f32(n: f32) -> Option<Self> {
        Self::from_f64(n.into())
    }

    /// Converts an `f64`.
    ///
    /// The default truncates toward zero and converts the result through
    /// `from_i64` or `from_u64`; it returns `None` for NaN, infinities and
    /// values outside both of those ranges.
    fn from_f64(n: f64) -> Option<Self> {
        if let Some(n) = f64_to_int!(n, i64) {
            Self::from_i64(n)
        } else {
            f64_to_int!(n, u64).and_then(Self::from_u64)
        }
    }
}

/// Converts a value to a primitive number, if it can be represented.
///
/// Only [`to_i64`](ToPrimitive::to_i64) and [`to_u64`](ToPrimitive::to_u64)
/// are required; the other methods are derived from those two and
/// range-checked.
pub trait ToPrimitive {
    /// Converts to an `i64`, or returns `None` if out of range.
    fn to_i64(&self) -> Option<i64>;

    /// Converts to a `u64`, or returns `None` if out of range.
    fn to_u64(&self) -> Option<u64>;

    /// Converts to an `isize`, or returns `None` if out of range.
    fn to_isize(&self) -> Option<isize> {
        self.to_i64().and_then(|n| n.try_into().ok())
    }

    /// Converts to an `i8`, or returns `None` if out of range.
    fn to_i8(&self) -> Option<i8> {
        self.to_i64().and_then(|n| n.try_into().ok())
    }

    /// Converts to an `i16`, or returns `None` if out of range.
    fn to_i16(&self) -> Option<i16> {
        self.to_i64().and_then(|n| n.try_into().ok())
    }

    /// Converts to an `i32`, or returns `None` if out of range.
    fn to_i32(&self) -> Option<i32> {
        self.to_i64().and_then(|n| n.try_into().ok())
    }

    /// Converts to an `i128`, or returns `None` if out of range.
    ///
    /// The default uses `to_i64`, falling back to `to_u64`.
    fn to_i128(&self) -> Option<i128> {
        match self.to_i64() {
            Some(n) => Some(n.into()),
            None => self.to_u64().map(Into::into),
        }
    }

    /// Converts to a `usize`, or returns `None` if out of range.
    fn to_usize(&self) -> Option<usize> {
        self.to_u64().and_then(|n| n.try_into().ok())
    }

    /// Converts to a `u8`, or returns `None` if out of range.
    fn to_u8(&self) -> Option<u8> {
        self.to_u64().and_then(|n| n.try_into().ok())
    }

    /// Converts to a `u16`, or returns `None` if out of range.
    fn to_u16(&self) -> Option<u16> {
        self.to_u64().and_then(|n| n.try_into().ok())
    }

    /// Converts to a `u32`, or returns `None` if out of range.
    fn to_u32(&self) -> Option<u32> {
        self.to_u64().and_then(|n| n.try_into().ok())
    }

    /// Converts to a `u128`, or returns `None` if out of range.
    fn to_u128(&self) -> Option<u128> {
        self.to_u64().map(Into::into)
    }

    /// Converts to an `f32`, rounding to the nearest representable value.
    ///
    /// The default converts the result of `to_i64`, falling back to
    /// `to_u64`.
    fn to_f32(&self) -> Option<f32> {
        match self.to_i64() {
            Some(n) => Some(n as f32),
            None => self.to_u64().map(|n| n as f32),
        }
    }

    /// Converts to an `f64`, rounding to the nearest representable value.
    ///
    /// The default converts the result of `to_i64`, falling back to
    /// `to_u64`.
    fn to_f64(&self) -> Option<f64> {
        match self.to_i64() {
            Some(n) => Some(n as f64),
            None => self.to_u64().map(|n| n as f64),
        }
    }
}

/// A primitive number that can be built from any [`ToPrimitive`] value.
///
/// With this trait in scope, `u64::from(x)` and the like become ambiguous
/// with [`From::from`]; name the method as `<u64 as ZorvCast>::from(x)`.
pub trait ZorvCast: Sized + ToPrimitive {
    /// Converts `n` to `Self`, or returns `None` if it cannot be represented
    /// (for a float target: if `n` has no float value at all).
    fn from<T: ToPrimitive>(n: T) -> Option<Self>;
}

macro_rules! int_conversions {
    ($($t:ident)*) => {$(
        impl FromPrimitive for $t {
            fn from_i64(n: i64) -> Option<Self> { n.try_into().ok() }
            fn from_u64(n: u64) -> Option<Self> { n.try_into().ok() }
            fn from_isize(n: isize) -> Option<Self> { n.try_into().ok() }
            fn from_i8(n: i8) -> Option<Self> { n.try_into().ok() }
            fn from_i16(n: i16) -> Option<Self> { n.try_into().ok() }
            fn from_i32(n: i32) -> Option<Self> { n.try_into().ok() }
            fn from_i128(n: i128) -> Option<Self> { n.try_into().ok() }
            fn from_usize(n: usize) -> Option<Self> { n.try_into().ok() }
            fn from_u8(n: u8) -> Option<Self> { n.try_into().ok() }
            fn from_u16(n: u16) -> Option<Self> { n.try_into().ok() }
            fn from_u32(n: u32) -> Option<Self> { n.try_into().ok() }
            fn from_u128(n: u128) -> Option<Self> { n.try_into().ok() }
            fn from_f32(n: f32) -> Option<Self> { f64_to_int!(n.into(), $t) }
            fn from_f64(n: f64) -> Option<Self> { f64_to_int!(n, $t) }
        }

        impl ToPrimitive for $t {
            fn to_i64(&self) -> Option<i64> { (*self).try_into().ok() }
            fn to_u64(&self) -> Option<u64> { (*self).try_into().ok() }
            fn to_isize(&self) -> Option<isize> { (*self).try_into().ok() }
            fn to_i8(&self) -> Option<i8> { (*self).try_into().ok() }
            fn to_i16(&self) -> Option<i16> { (*self).try_into().ok() }
            fn to_i32(&self) -> Option<i32> { (*self).try_into().ok() }
            fn to_i128(&self) -> Option<i128> { (*self).try_into().ok() }
            fn to_usize(&self) -> Option<usize> { (*self).try_into().ok() }
            fn to_u8(&self) -> Option<u8> { (*self).try_into().ok() }
            fn to_u16(&self) -> Option<u16> { (*self).try_into().ok() }
            fn to_u32(&self) -> Option<u32> { (*self).try_into().ok() }
            fn to_u128(&self) -> Option<u128> { (*self).try_into().ok() }
            fn to_f32(&self) -> Option<f32> { Some(*self as f32) }
            fn to_f64(&self) -> Option<f64> { Some(*self as f64) }
        }
    )*};
}

int_conversions!(i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize);

macro_rules! float_from_primitive {
    ($($t:ident)*) => {$(
        impl FromPrimitive for $t {
            fn from_i64(n: i64) -> Option<Self> { Some(n as $t) }
            fn from_u64(n: u64) -> Option<Self> { Some(n as $t) }
            fn from_isize(n: isize) -> Option<Self> { Some(n as $t) }
            fn from_i8(n: i8) -> Option<Self> { Some(n as $t) }
            fn from_i16(n: i16) -> Option<Self> { Some(n as $t) }
            fn from_i32(n: i32) -> Option<Self> { Some(n as $t) }
            fn from_i128(n: i128) -> Option<Self> { Some(n as $t) }
            fn from_usize(n: usize) -> Option<Self> { Some(n as $t) }
            fn from_u8(n: u8) -> Option<Self> { Some(n as $t) }
            fn from_u16(n: u16) -> Option<Self> { Some(n as $t) }
            fn from_u32(n: u32) -> Option<Self> { Some(n as $t) }
            fn from_u128(n: u128) -> Option<Self> { Some(n as $t) }
            fn from_f32(n: f32) -> Option<Self> { Some(n as $t) }
            fn from_f64(n: f64) -> Option<Self> { Some(n as $t) }
        }
    )*};
}

float_from_primitive!(f32 f64);

impl ToPrimitive for f64 {
    fn to_i64(&self) -> Option<i64> {
        f64_to_int!(*self, i64)
    }
    fn to_u64(&self) -> Option<u64> {
        f64_to_int!(*self, u64)
    }
    fn to_isize(&self) -> Option<isize> {
        f64_to_int!(*self, isize)
    }
    fn to_i8(&self) -> Option<i8> {
        f64_to_int!(*self, i8)
    }
    fn to_i16(&self) -> Option<i16> {
        f64_to_int!(*self, i16)
    }
    fn to_i32(&self) -> Option<i32> {
        f64_to_int!(*self, i32)
    }
    fn to_i128(&self) -> Option<i128> {
        f64_to_int!(*self, i128)
    }
    fn to_usize(&self) -> Option<usize> {
        f64_to_int!(*self, usize)
    }
    fn to_u8(&self) -> Option<u8> {
        f64_to_int!(*self, u8)
    }
    fn to_u16(&self) -> Option<u16> {
        f64_to_int!(*self, u16)
    }
    fn to_u32(&self) -> Option<u32> {
        f64_to_int!(*self, u32)
    }
    fn to_u128(&self) -> Option<u128> {
        f64_to_int!(*self, u128)
    }
    fn to_f32(&self) -> Option<f32> {
        Some(*self as f32)
    }
    fn to_f64(&self) -> Option<f64> {
        Some(*self)
    }
}

/// Widens an `f32` to `f64`, which is exact.
fn widen(x: f32) -> f64 {
    x.into()
}

// Widening is exact, so the `f64` conversions give the same answers.
impl ToPrimitive for f32 {
    fn to_i64(&self) -> Option<i64> {
        widen(*self).to_i64()
    }
    fn to_u64(&self) -> Option<u64> {
        widen(*self).to_u64()
    }
    fn to_isize(&self) -> Option<isize> {
        widen(*self).to_isize()
    }
    fn to_i8(&self) -> Option<i8> {
        widen(*self).to_i8()
    }
    fn to_i16(&self) -> Option<i16> {
        widen(*self).to_i16()
    }
    fn to_i32(&self) -> Option<i32> {
        widen(*self).to_i32()
    }
    fn to_i128(&self) -> Option<i128> {
        widen(*self).to_i128()
    }
    fn to_usize(&self) -> Option<usize> {
        widen(*self).to_usize()
    }
    fn to_u8(&self) -> Option<u8> {
        widen(*self).to_u8()
    }
    fn to_u16(&self) -> Option<u16> {
        widen(*self).to_u16()
    }
    fn to_u32(&self) -> Option<u32> {
        widen(*self).to_u32()
    }
    fn to_u128(&self) -> Option<u128> {
        widen(*self).to_u128()
    }
    fn to_f32(&self) -> Option<f32> {
        Some(*self)
    }
    fn to_f64(&self) -> Option<f64> {
        Some(widen(*self))
    }
}

macro_rules! zorv_cast {
    ($($t:ident => $to:ident),* $(,)?) => {$(
        impl ZorvCast for $t {
            fn from<T: ToPrimitive>(n: T) -> Option<Self> {
                n.$to()
            }
        }
    )*};
}

zorv_cast! {
    i8 => to_i8, i16 => to_i16, i32 => to_i32, i64 => to_i64,
    i128 => to_i128, isize => to_isize,
    u8 => to_u8, u16 => to_u16, u32 => to_u32, u64 => to_u64,
    u128 => to_u128, usize => to_usize,
    f32 => to_f32, f64 => to_f64,
}
