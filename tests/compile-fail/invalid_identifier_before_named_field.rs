use zorv_derive::{FromPrimitive, ToPrimitive};

// The attribute's string is made an identifier before the inner type is
// looked for.
#[derive(FromPrimitive)] //~ ERROR `"a b"` is not a valid identifier
#[derive(ToPrimitive)] //~ ERROR `"a b"` is not a valid identifier
#[zorv_traits = "a b"]
struct Meters {
    v: f64,
}

fn main() {}
