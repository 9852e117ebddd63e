use zorv_derive::{Float, One, Signed, Zero, Zorv, ZorvCast, ZorvOps};

#[derive(Zero)] //~ ERROR This trait can only be derived for newtypes
enum Meters {
    A,
}

#[derive(One)] //~ ERROR This trait can only be derived for newtypes
struct Unit;

#[derive(Zero)] //~ ERROR This trait can only be derived for newtypes
struct NoField();

#[derive(One)] //~ ERROR This trait can only be derived for newtypes
struct TwoFields(f64, f64);

#[derive(Zero)] //~ ERROR This trait can only be derived for newtypes
struct NoNamedField {}

#[derive(ZorvOps)] //~ ERROR This trait can only be derived for newtypes
enum ZorvOpsEnum {
    A,
}

#[derive(ZorvOps)] //~ ERROR This trait can only be derived for newtypes
struct ZorvOpsUnit;

#[derive(ZorvOps)] //~ ERROR This trait can only be derived for newtypes
struct ZorvOpsTwoFields(f64, f64);

#[derive(ZorvCast)] //~ ERROR This trait can only be derived for newtypes
enum ZorvCastEnum {
    A,
}

#[derive(ZorvCast)] //~ ERROR This trait can only be derived for newtypes
struct ZorvCastUnit;

#[derive(ZorvCast)] //~ ERROR This trait can only be derived for newtypes
struct ZorvCastTwoFields(f64, f64);

#[derive(Zorv)] //~ ERROR This trait can only be derived for newtypes
enum ZorvEnum {
    A,
}

#[derive(Zorv)] //~ ERROR This trait can only be derived for newtypes
struct ZorvUnit;

#[derive(Zorv)] //~ ERROR This trait can only be derived for newtypes
struct ZorvTwoFields(f64, f64);

#[derive(Float)] //~ ERROR This trait can only be derived for newtypes
enum FloatEnum {
    A,
}

#[derive(Float)] //~ ERROR This trait can only be derived for newtypes
struct FloatUnit;

#[derive(Float)] //~ ERROR This trait can only be derived for newtypes
struct FloatTwoFields(f64, f64);

#[derive(Signed)] //~ ERROR This trait can only be derived for newtypes
enum SignedEnum {
    A,
}

#[derive(Signed)] //~ ERROR This trait can only be derived for newtypes
struct SignedUnit;

#[derive(Signed)] //~ ERROR This trait can only be derived for newtypes
struct SignedTwoFields(f64, f64);

fn main() {}
