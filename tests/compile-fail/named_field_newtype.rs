use zorv_derive::{Float, FromPrimitive, One, Signed, ToPrimitive, Zero, Zorv, ZorvCast, ZorvOps};

#[derive(Zero)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct Meters {
    v: f64,
}

#[derive(One)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct Grams {
    v: f64,
}

#[derive(ZorvOps)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct ZorvOpsNamed {
    v: f64,
}

#[derive(ZorvCast)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct ZorvCastNamed {
    v: f64,
}

#[derive(Zorv)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct ZorvNamed {
    v: f64,
}

#[derive(Float)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct FloatNamed {
    v: f64,
}

#[derive(Signed)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct SignedNamed {
    v: f64,
}

#[derive(FromPrimitive)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct FromPrimitiveNamed {
    v: f64,
}

#[derive(ToPrimitive)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct ToPrimitiveNamed {
    v: f64,
}

fn main() {}
