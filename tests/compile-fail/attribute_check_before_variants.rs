use zorv_derive::{FromPrimitive, ToPrimitive};

// The attribute is read before the variants are.
#[derive(FromPrimitive)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits = 5]
enum FromPrimitiveEnum {
    A,
    B(u8),
}

#[derive(ToPrimitive)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits = 5]
enum ToPrimitiveEnum {
    A,
    B(u8),
}

fn main() {}
