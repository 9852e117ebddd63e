use zorv_derive::{Float, Signed, Zero, Zorv, ZorvCast};

#[derive(Zero)] //~ ERROR This trait can only be derived for newtypes
#[zorv_traits = 5]
enum Meters {
    A,
}

#[derive(Float)] //~ ERROR This trait can only be derived for newtypes
#[zorv_traits = 5]
enum FloatEnum {
    A,
}

#[derive(ZorvCast)] //~ ERROR This trait can only be derived for newtypes
#[zorv_traits = 5]
enum ZorvCastEnum {
    A,
}

#[derive(Zorv)] //~ ERROR This trait can only be derived for newtypes
#[zorv_traits = 5]
enum ZorvEnum {
    A,
}

#[derive(Signed)] //~ ERROR This trait can only be derived for newtypes
#[zorv_traits = 5]
enum SignedEnum {
    A,
}

fn main() {}
