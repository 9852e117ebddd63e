use zorv_derive::{FromPrimitive, ToPrimitive};

pub struct S<A, B>(A, B);

// The derives read the discriminant up to its `,`, generic arguments and
// all, and leave the cast to the host, which refuses it on its own terms.
#[derive(FromPrimitive, ToPrimitive)]
enum E {
    A = 0 as *const S<u8, u16> as isize, //~ ERROR pointers cannot be cast to integers during const eval
    B,
}

fn main() {}
