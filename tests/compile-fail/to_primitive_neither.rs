use zorv_derive::ToPrimitive;

#[derive(ToPrimitive)] //~ ERROR `ToPrimitive` can be applied only to enums and newtypes, Unit is neither
struct Unit;

#[derive(ToPrimitive)] //~ ERROR `ToPrimitive` can be applied only to enums and newtypes, Pair is neither
struct Pair(f64, f64);

#[derive(ToPrimitive)] //~ ERROR `ToPrimitive` can be applied only to enums and newtypes, Empty is neither
struct Empty {}

#[derive(ToPrimitive)] //~ ERROR `ToPrimitive` can be applied only to enums and newtypes, Bits is neither
union Bits {
    whole: u32,
    halves: [u16; 2],
}

fn main() {}
