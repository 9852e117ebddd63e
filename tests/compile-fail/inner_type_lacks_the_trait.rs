use std::ops::Add;

use zorv_derive::Zero;

struct Plain;

#[derive(Zero)]
struct Meters(
    Plain, //~ ERROR the trait bound `Plain: _zorv_traits::Zero` is not satisfied
);

impl Add for Meters {
    type Output = Self;
    fn add(self, _: Self) -> Self {
        self
    }
}

fn main() {}
