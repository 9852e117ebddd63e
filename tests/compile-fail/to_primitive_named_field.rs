use zorv_derive::ToPrimitive;

#[derive(ToPrimitive)] //~ ERROR zorv-derive doesn't know how to handle newtypes with named fields yet. Please use a tuple-style newtype, or submit a PR!
struct Meters {
    v: f64,
}

fn main() {}
