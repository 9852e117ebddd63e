use zorv_derive::{Float, Signed, Zorv, ZorvCast, ZorvOps};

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

fn main() {}
