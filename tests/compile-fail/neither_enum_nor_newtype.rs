// The message names the type, so each derive has a module of its own.

mod from_primitive {
    use zorv_derive::FromPrimitive;

    #[derive(FromPrimitive)] //~ ERROR `FromPrimitive` can be applied only to enums and newtypes, Unit is neither
    struct Unit;

    #[derive(FromPrimitive)] //~ ERROR `FromPrimitive` can be applied only to enums and newtypes, Pair is neither
    struct Pair(f64, f64);

    #[derive(FromPrimitive)] //~ ERROR `FromPrimitive` can be applied only to enums and newtypes, Empty is neither
    struct Empty {}

    #[derive(FromPrimitive)] //~ ERROR `FromPrimitive` can be applied only to enums and newtypes, Bits is neither
    union Bits {
        whole: u32,
        halves: [u16; 2],
    }
}

mod to_primitive {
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
}

fn main() {}
