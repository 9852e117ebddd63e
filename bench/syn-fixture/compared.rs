// The types on which bench/compile_time.sh compares the fixture's output
// with zorv-derive's, token by token: every derive, on the shapes it takes
// and on some it refuses.

#[derive(Clone, FromPrimitive, ToPrimitive, ZorvOps, ZorvCast, Zero, One, Zorv, Float, Signed, Unsigned)]
pub struct Meters(pub f64);

#[derive(FromPrimitive, ToPrimitive, ZorvOps, ZorvCast, Zero, One, Zorv, Signed)]
struct Count(i32,);

#[derive(zorv_derive::FromPrimitive, zorv_derive::ToPrimitive, Unsigned)]
#[repr(i64)]
enum Color {
    Red,
    Blue,
    Green = 42,
    Black = -1,
}

#[derive(FromPrimitive, ToPrimitive)]
enum Never {}

#[derive(Float, FromPrimitive, Zero)]
#[zorv_traits = "some_other_ident"]
struct Renamed(core::num::Wrapping<f64>);

#[derive(Zero, ToPrimitive, Float)]
#[zorv_traits = "_zorv_traits"]
#[zorv_traits(ignored)]
struct ExplicitDefault(::core::num::Wrapping<u8>);

#[derive(Zero, One, ZorvOps)]
struct Generic<T: Copy>(T)
where
    T: Default;

#[derive(Zero, Signed)]
struct Pair((f64, f64));

#[derive(ToPrimitive, Unsigned)]
struct Bytes([u8; 4]);

#[derive(Zorv, Float)]
struct Borrowed(&'static str);

#[derive(Zero, Float, Unsigned)]
enum NotANewtype {
    A,
}

#[derive(FromPrimitive, ToPrimitive, Signed, Unsigned)]
struct Named {
    value: f64,
}

#[derive(FromPrimitive, ToPrimitive)]
enum WithFields {
    Unit,
    Tuple(u8),
    Struct { value: u8 },
}

#[derive(FromPrimitive, ToPrimitive)]
enum EmptyFields {
    Unit,
    Empty(),
}

#[derive(FromPrimitive, ToPrimitive, Unsigned)]
struct Two(f64, f64);

#[derive(FromPrimitive, ZorvCast, Unsigned, Zero)]
#[zorv_traits = 5]
struct NotAStr(f64);

#[derive(Signed, Unsigned)]
#[zorv_traits]
enum BareAttribute {
    A,
}

#[derive(ToPrimitive, Unsigned)]
#[zorv_traits(some_other_ident)]
union Bits {
    int: u32,
    float: f32,
}
