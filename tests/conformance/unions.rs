// Unions, each derived with `Unsigned`.

union One { a: u8 }

union Two { a: u8, b: u16 }

union TrailingComma { a: u8, b: i8, }

pub union Public { pub a: u8, pub(crate) b: u16 }

#[repr(C)]
union ReprC { a: u32, b: [u8; 4] }

#[repr(C, align(8))]
union Aligned { a: u8 }

union Generic<T: Copy = u8> { a: T, b: u8 }

union GenericWithWhere<T = u8> where T: Copy { a: T }

union WhereEmpty where { a: u8 }

union ConstGeneric<const N: usize = 4> { a: [u8; N] }

union ManuallyDropField { a: core::mem::ManuallyDrop<String>, b: u8 }

union FieldAttributes { #[doc = "a"] a: u8, /// b
    b: u16, #[allow(unused)] c: u32 }

/// Documented.
#[allow(dead_code)]
union Attributes { a: u8 }

#[zorv_traits = "zorv_traits"]
union ExplicitPath { a: u8 }

union r#union { r#union: u8 }

union union { union: u8 }

union ComplexFields { a: fn(u8) -> u8, b: unsafe extern "C" fn(u8, ...) -> u8, c: [[u8; 2]; 3], d: ty!(u8), e: <u8 as Tr>::Out, f: &'static dyn Fn() }

macro_rules! union_of {
    ($name:ident { $($field:ident : $ty:ty),* }) => {
        #[derive(ZORV_DERIVES)]
        union $name { $($field: $ty),* }
    };
}
union_of!(FromFragments { a: u8, b: [[u8; 2]; 2], c: fn(u8) -> u8 });
