// Enums, each derived with `Unsigned`.

enum Empty {}

enum One { A }

enum TrailingComma { A, B, }

pub enum Public { A, B }

pub(crate) enum Crate { A }

enum Tuple { A(u8), B(u8, u16), C(), D(u8,) }

enum Struct { A { a: u8 }, B { a: u8, b: u16, }, C {} }

enum Mixed { A, B(u8), C { c: u16 }, D }

enum Discriminants { A = 1, B, C = 10, D }

enum NegativeDiscriminants { A = -1, B = -2, C = -(3) }

#[repr(u8)]
enum ReprU8 { A = 0, B = 255 }

#[repr(i64)]
enum ReprI64 { A = i64::MIN, B = i64::MAX }

#[repr(C)]
enum ReprC { A = 1, B = 2 }

#[repr(u8)]
enum DiscriminantsWithFields { A(u8) = 1, B { b: u16 } = 2, C = 3 }

enum Arithmetic { A = 1 + 2, B = 10 - 3, C = 2 * 3, D = 27 / 3, E = 10 % 4, F = -(-5) + 10 }

enum Bitwise { A = 1 << 4, B = 256 >> 2, C = 0xF0 & 0x3C, D = 0x01 | 0x02, E = 0x0F ^ 0xFF, F = !0 & 0x7 }

enum Comparisons { A = (1 < 2) as isize, B = (2 > 1) as isize + 10, C = (1 <= 1) as isize + 20, D = (1 >= 2) as isize + 30, E = (1 == 1) as isize + 40, F = (1 != 1) as isize + 50 }

enum Logical { A = (true && false) as isize, B = (true || false) as isize + 1, C = (!false) as isize + 2 }

enum Casts { A = 1u8 as isize, B = 'a' as isize, C = true as isize + 200, D = 3.7 as isize + 300, E = 5 as u8 as isize + 400 }

enum CastsToGenericTypes { A = <u8 as Tr>::C, B = <Vec<u8> as Tr>::C + 100, C = <u8 as Tr>::C as isize + 200 }

enum CastThenComparison { A = ((1 as isize) < 2) as isize, B = 5 }

enum Precedence { A = 1 + 2 * 3 - 4 / 2, B = (1 + 2) * 3, C = 1 << 2 + 1, D = 1 | 2 & 3 ^ 4 }

enum Literals { A = 0x10, B = 0o21, C = 0b1_0010, D = 1_000, E = 2isize, F = 3_i32 as isize }

enum Constants { A = LEN as isize, B = <u8 as Tr>::C + LEN as isize, C = nested::deeper::I32::MAX as isize }

enum ConstFunctions { A = three(), B = id(4), C = id::<isize>(5), D = core::mem::size_of::<u64>() as isize + 10 }

enum Turbofish { A = id::<isize>(1), B = core::mem::size_of::<Vec<Vec<u8>>>() as isize, C = core::mem::align_of::<(u8, u16)>() as isize + 100 }

enum Blocks { A = { 1 }, B = { let x = 2; x }, C = { const X: isize = 3; X }, D = { 4 } + { 5 } }

enum ControlFlow { A = if true { 1 } else { 2 }, B = match 3 { 3 => 30, _ => 0 }, C = loop { break 40 }, D = 'a: { break 'a 50 } }

enum NestedControlFlow { A = if 1 < 2 { if 2 < 3 { 1 } else { 2 } } else { 3 }, B = match (1, 2) { (1, x) => x * 10, _ => 0 } }

enum WhileLoop { A = { let mut x = 0; while x < 5 { x += 1; } x } }

enum UnsafeAndConstBlocks { A = unsafe { 1 }, B = const { 2 } }

enum ArrayIndexing { A = [1, 2, 3][1], B = [10; 3][2], C = (1, 2).1 + 10 }

enum Methods { A = i8::MAX as isize, B = u8::MAX.count_ones() as isize + 200, C = 5isize.pow(2) + 300 }

enum Macros { A = core::primitive::isize::MAX - 1, B = { core::assert!(true); 2 }, C = core::concat!("a", "b").len() as isize + 10 }

enum StringLengths { A = "abc".len() as isize, B = b"ab".len() as isize + 10, C = r#"raw"#.len() as isize + 20 }

enum Generic<T = u8> { A(T), B }

enum GenericWithWhere<T = u8> where T: Copy { A(T), B { b: T } }

enum WhereEmpty where { A }

enum ConstGeneric<const N: usize = 2> { A([u8; N]) }

enum GenericBounds<T: Iterator<Item = Vec<u8>> = core::iter::Empty<Vec<u8>>, F: Fn(u8) -> u8 = fn(u8) -> u8> { A(T), B(F) }

enum VariantAttributes { #[doc = "a"] A, /// b
    B, #[allow(unused)] #[rustfmt::skip] C(#[doc = "field"] u8), #[deprecated] D { #[doc = "d"] d: u8 } }

#[derive(Default)]
enum DefaultVariant { A, #[default] B }

enum VariantAttributesWithDiscriminants { #[doc = "a"] A = 1, #[allow(unused)] B = 2 + 3 }

#[repr(u16)]
#[allow(dead_code)]
/// Documented.
#[non_exhaustive]
enum ManyAttributes { A = 1 }

#[zorv_traits = "zorv_traits"]
enum ExplicitPath { A }

enum RawNames { r#enum, r#struct(u8), r#fn { r#type: u8 } }

enum KeywordishVariants { Union, Default, Auto, Dyn, Async, Try, Gen, Raw }

enum VariantFieldVisibilities { A(u8, u16), B { b: u8 } }

enum ComplexFieldTypes { A(Box<dyn for<'a> Fn(&'a u8) -> &'a u8 + Send>), B([[u8; 2]; 3]), C(unsafe extern "C" fn(u8, ...) -> u8), D(ty!(u8)), E(<u8 as Tr>::Out, Vec<Vec<u8>>) }

enum DiscriminantWithGenericArgumentsAndCommas { A = core::mem::size_of::<Pair<u8, u16>>() as isize, B = id::<isize>(7) + 100 }

enum DiscriminantWithCastToGeneric { A = 1 as isize, B = (2 as isize) << 1, C = Id::<isize>::MAX - 1 }

enum DiscriminantWithLessThanAfterCast { A = ((1 as isize) < (2 as isize)) as isize, B = 3 }

enum DiscriminantWithRangeAndStruct { A = { let r = 1..3; r.end }, B = { struct P { x: isize } P { x: 9 }.x } }

enum DiscriminantWithRefsAndDerefs { A = *&1, B = { let x = &&2; **x } }

enum DiscriminantWithQuestionlessTry { A = match Some(1) { Some(x) => x, None => 0 } }

enum DiscriminantWithArraysOfGenerics { A = [core::mem::size_of::<u8>(), 2][0] as isize, B = [[1isize; 2]; 2][1][0] + 10 }

enum DiscriminantsWithLabelsAndLifetimes { A = 'outer: loop { 'inner: loop { break 'outer 1; } }, B = { const fn f<'a>(x: &'a isize) -> &'a isize { x } *f(&2) } }

enum TrailingCommaAfterDiscriminant { A = 1, B = 2, }

enum QualifiedSelfTypes { A = <Id<isize>>::MAX - 1, B = <isize>::MAX - 2, C = <Vec<Vec<u8>> as Tr>::C }

enum CommasInsideGenericArguments { A = <Pair<u8, u16> as Tr>::C, B = core::mem::size_of::<Pair<u8, Vec<Vec<u8>>>>() as isize, C = <First<u8, u16> as Tr>::C + 100 }

enum CastsToGenericTypesWithCommas { A = 3 as First<isize, u8>, B = 4 as <Pair<isize, u8> as Tr>::Out, C = 5 as Id<isize> }

enum CastsToQualifiedPathsWithGenericArguments { A = 3 as <u8 as Gat>::Of<isize, u8>, B = 4 as <u8 as Gat>::Of<<u8 as Gat>::Of<isize, u16>, u32> + 10, C = 5 }

enum ShiftsAfterCasts { A = 1 as isize >> 0, B = (2 as isize) << 3, C = 64 as isize >> 1 + 2 }

enum NegatedQualifiedPaths { A = -<u8 as Tr>::C, B = 10 - <Vec<u8> as Tr>::C, C = !<u8 as Tr>::C + 100 }

enum ComparisonsInConditions { A = if LEN < 5 { 1 } else { 2 }, B = if LEN > 5 { 3 } else { 4 }, C = if LEN as isize >= 2 && LEN <= 8 { 5 } else { 6 } }

#[repr(u8)]
enum ByteLiterals { A = b'a', B = b'\n', C = b'\x7f' }

#[repr(u64)]
enum WideDiscriminants { A = 0xFFFF_FFFF_FFFF_FFFF, B = 0 }

#[repr(u128)]
enum WidestDiscriminants { A = u128::MAX, B = 1 << 100 }

#[repr(i8)]
enum SignedRepr { A = -128, B = 127, C = -0x10 }

enum Recursive { Leaf, Node(Box<Self>, Box<Self>), Named { next: Option<Box<Self>> } }

// Definitions made by declarative macros: the fragments arrive in the
// invisible groups of their kinds.
macro_rules! enum_with_discriminants {
    ($name:ident { $($variant:ident = $value:expr),* $(,)? }) => {
        #[derive(ZORV_DERIVES)]
        enum $name { $($variant = $value),* }
    };
}
enum_with_discriminants!(FromExpressions { A = 1 + 2, B = { 4 }, C = <u8 as Tr>::C + 10, D = core::mem::size_of::<Vec<Vec<u8>>>() as isize + 100, });

macro_rules! enum_with_literals {
    ($name:ident { $($variant:ident = $value:literal),* }) => {
        #[derive(ZORV_DERIVES)]
        #[repr(u8)]
        enum $name { $($variant = $value),* }
    };
}
enum_with_literals!(FromLiterals { A = 1, B = 0x20, C = 255 });

macro_rules! enum_with_variant_attributes {
    ($name:ident { $(#[$meta:meta] $variant:ident),* }) => {
        #[derive(ZORV_DERIVES)]
        enum $name { $(#[$meta] $variant),* }
    };
}
enum_with_variant_attributes!(FromVariantMetas { #[doc = "a"] A, #[allow(unused)] B });

macro_rules! enum_of_tokens {
    ($name:ident, $($variants:tt)*) => {
        #[derive(ZORV_DERIVES)]
        enum $name { $($variants)* }
    };
}
enum_of_tokens!(FromTokens, A(u8), B { b: Vec<Vec<u8>> }, C,);

macro_rules! enum_with_fields {
    ($name:ident, $($variant:ident($($field:ty),*)),*) => {
        #[derive(ZORV_DERIVES)]
        enum $name { $($variant($($field),*)),* }
    };
}
enum_with_fields!(FromFieldTypes, A(u8, [[u8; 2]; 3]), B(unsafe extern "C" fn(u8, ...) -> u8), C());

macro_rules! generic_enum {
    ($name:ident<$param:ident: $bound:path = $default:ty>) => {
        #[derive(ZORV_DERIVES)]
        enum $name<$param: $bound = $default> { A($param) }
    };
}
generic_enum!(FromGenericFragments<T: Copy = u8>);

macro_rules! enum_with_block {
    ($name:ident, $block:block) => {
        #[derive(ZORV_DERIVES)]
        enum $name { A = $block, B }
    };
}
enum_with_block!(FromBlock, { let x = 2; x * 3 });

macro_rules! enum_with_raw_names {
    ($name:ident, $($variant:ident),*) => {
        #[derive(ZORV_DERIVES)]
        enum $name { $($variant),* }
    };
}
enum_with_raw_names!(FromRawIdents, r#enum, r#match, Plain);

macro_rules! derived_item {
    ($item:item) => {
        #[derive(ZORV_DERIVES)]
        $item
    };
}
derived_item!(#[repr(u8)] enum FromItem { A = 1, B(u8) });
