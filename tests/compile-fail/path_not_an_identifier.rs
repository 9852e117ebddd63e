use zorv_derive::{One, Zero};

#[derive(Zero)] //~ ERROR `"a::b"` is not a valid identifier
#[zorv_traits = "a::b"]
struct TwoSegments(f64);

#[derive(One)] //~ ERROR `""` is not a valid identifier
#[zorv_traits = ""]
struct Empty(f64);

fn main() {}
