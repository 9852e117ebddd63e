use zorv_derive::{FromPrimitive, ToPrimitive};

// The attribute's string is made an identifier before the variants are read.
#[derive(FromPrimitive)] //~ ERROR `"a::b"` is not a valid identifier
#[derive(ToPrimitive)] //~ ERROR `"a::b"` is not a valid identifier
#[zorv_traits = "a::b"]
enum Color {
    Red,
    Rgb(u8),
}

fn main() {}
