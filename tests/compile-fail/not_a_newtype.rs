use zorv_derive::{One, Zero};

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

fn main() {}
