// The message names the type, so each derive has a module of its own.

mod from_primitive {
    use zorv_derive::FromPrimitive;

    // The first variant with fields is named, not the later one.
    #[derive(FromPrimitive)] //~ ERROR `FromPrimitive` can be applied only to unitary enums and newtypes, E::B is either struct or tuple
    enum E {
        A,
        B(u8),
        C { x: u8 },
    }

    #[derive(FromPrimitive)] //~ ERROR `FromPrimitive` can be applied only to unitary enums and newtypes, EmptyTuple::B is either struct or tuple
    enum EmptyTuple {
        A,
        B(),
    }

    #[derive(FromPrimitive)] //~ ERROR `FromPrimitive` can be applied only to unitary enums and newtypes, EmptyStruct::B is either struct or tuple
    enum EmptyStruct {
        A,
        B {},
    }
}

mod to_primitive {
    use zorv_derive::ToPrimitive;

    // The first variant with fields is named, not the later one.
    #[derive(ToPrimitive)] //~ ERROR `ToPrimitive` can be applied only to unitary enums and newtypes, E::B is either struct or tuple
    enum E {
        A,
        B(u8),
        C { x: u8 },
    }

    #[derive(ToPrimitive)] //~ ERROR `ToPrimitive` can be applied only to unitary enums and newtypes, EmptyTuple::B is either struct or tuple
    enum EmptyTuple {
        A,
        B(),
    }

    #[derive(ToPrimitive)] //~ ERROR `ToPrimitive` can be applied only to unitary enums and newtypes, EmptyStruct::B is either struct or tuple
    enum EmptyStruct {
        A,
        B {},
    }
}

fn main() {}
