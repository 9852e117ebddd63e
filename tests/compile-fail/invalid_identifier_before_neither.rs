use zorv_derive::{FromPrimitive, ToPrimitive};

// The attribute's string is made an identifier before the shape is checked.
#[derive(FromPrimitive)] //~ ERROR `""` is not a valid identifier
#[derive(ToPrimitive)] //~ ERROR `""` is not a valid identifier
#[zorv_traits = ""]
struct Meters;

fn main() {}
