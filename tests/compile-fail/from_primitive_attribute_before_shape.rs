use zorv_derive::FromPrimitive;

// The attribute is read before the variants are.
#[derive(FromPrimitive)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits = 5]
enum E {
    A,
    B(u8),
}

fn main() {}
