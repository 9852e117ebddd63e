use zorv_derive::Zero;

#[derive(Zero)] //~ ERROR This trait can only be derived for newtypes
#[zorv_traits = 5]
enum Meters {
    A,
}

fn main() {}
