// Newtypes, each derived with `Unsigned`, `Zero` and `ZorvOps`: the inner
// type is spelled in every way the type grammar allows and copied into the
// impls as it is. `Num` gives any type the operations these forward to.

struct Byte(u8);

struct Float(f64);

struct TrailingComma(i32,);

pub struct Public(pub u16);

pub(crate) struct Crate(pub(crate) u64);

struct InPath(pub(in crate) i8);

struct TupleTypeAfterPub(pub (Num<(u8, u8)>));

struct Parenthesized((u8));

struct DeeplyParenthesized((((((i16))))));

struct AbsolutePath(::core::primitive::u32);

struct CratePath(crate::nested::U8);

struct SelfPath(self::Alias);
type Alias = u8;

struct SuperPath(super::nested::deeper::I32);

struct Wrapping(core::num::Wrapping<u8>);

struct WrappingOfAlias(::core::num::Wrapping<Id<u8>>);

struct Raw(r#u8);

struct r#struct(u8);

struct Qualified(<u8 as Tr>::Out);

struct QualifiedNested(<Vec<Id<u8>> as Tr>::Out);

struct AliasOfAlias(Id<Id<Id<u8>>>);

struct TypeMacro(ty!(u8));

struct TypeMacroBrackets(ty![f32]);

struct TypeMacroBraces(ty! { i64 });

struct Tuples(Num<(u8, (u16, u32), ())>);

struct ClosingShifts(Num<Vec<Vec<u8>>>);

struct ClosingThreeAngles(Num<Option<Vec<Vec<u8>>>>);

struct ClosingFourAngles(Num<Num<Vec<Vec<u8>>>>);

struct ArraysOfArrays(Num<[[u8; 2]; 3]>);

struct ArrayLengthExpressions(Num<[u8; 1 + LEN * 2]>);

struct ArrayLengthBlock(Num<[u8; { LEN }]>);

struct ArrayLengthWithGenerics(Num<[u8; core::mem::size_of::<Vec<Vec<u8>>>()]>);

struct Slice(Num<[u8]>);

struct References(Num<&'static mut &'static [u8]>);

struct Pointers(Num<*const *mut u8>);

struct FunctionPointer(Num<fn(u8) -> u16>);

struct UnsafeExternFunctionPointer(Num<unsafe extern "C" fn(u8, ...) -> u8>);

struct ExternSystem(Num<extern "system" fn()>);

struct NeverReturning(Num<fn() -> !>);

struct HigherRankedFunctionPointer(Num<for<'a> fn(&'a u8) -> &'a u8>);

struct TraitObject(Num<dyn Fn(u8) -> u8>);

struct HigherRankedTraitObject(Num<dyn for<'a> Fn(&'a u8) -> &'a u8 + Send>);

struct TraitObjectWithLifetime(Num<dyn core::fmt::Debug + Send + Sync + 'static>);

struct TraitObjectWithAssociatedType(Num<dyn Iterator<Item = Vec<Vec<u8>>>>);

struct BoxedTraitObject(Num<Box<dyn Fn() -> Option<Vec<u8>>>>);

struct ParenthesizedTraitObject(Num<&'static (dyn Fn() + Send)>);

struct ConstArgument(Num<u8, 3>);

struct ConstBlockArgument(Num<u8, { 1 + 2 }>);

struct ConstPathArgument(Num<u8, LEN>);

struct ConstArgumentAfterNestedGenerics(Num<Vec<Vec<u8>>, { LEN * 2 }>);

struct Turbofish(Num::<Option::<u8>>);

struct GenericTraitBoundObject(Num<dyn Gen<'static, Vec<u8>>>);

struct QualifiedAssociatedOfGeneric(Num<<Vec<u8> as IntoIterator>::IntoIter>);

struct Pair(Num<crate::Pair<u8, Vec<u8>>>);

struct InnerWithDocAttribute(#[doc = "inner"] u8);

#[zorv_traits = "zorv_traits"]
struct ExplicitPath(u8);

/// Documented.
#[derive(Clone, Copy, Debug, PartialEq)]
#[repr(transparent)]
struct WithAttributes(u8);

#[rustfmt::skip]
#[must_use]
pub struct WithToolAttribute(pub u32);

struct WhereOnNewtype(u8) where u8: Copy;

struct WhereWithTrailingComma(u8) where u8: Copy, Vec<u8>: Clone,;

struct WhereEmpty(u8) where;

struct FieldAttribute(#[allow(unused)] #[doc = "x"] pub u8);

struct FieldDocComment(/// The value.
    u8);

struct Größe(u8);

struct Mixed(pub(crate) Num<(Box<dyn for<'a> Fn(&'a [[u8; 2]; 3]) -> &'a u8 + Send>, unsafe extern "C" fn(u8, ...) -> u8, ty!(Vec<Vec<u8>>))>);

// Definitions made by declarative macros: the fragments arrive in the
// invisible groups of their kinds.
macro_rules! newtype_of_ty {
    ($name:ident, $inner:ty) => {
        #[derive(ZORV_DERIVES)]
        struct $name($inner);
    };
}
newtype_of_ty!(FromTy, u8);
newtype_of_ty!(FromTyNested, Num<Vec<Vec<u8>>>);
newtype_of_ty!(FromTyFunction, Num<unsafe extern "C" fn(u8, ...) -> u8>);

macro_rules! newtype_with_vis {
    ($vis:vis $name:ident($field_vis:vis $inner:ty)) => {
        #[derive(ZORV_DERIVES)]
        $vis struct $name($field_vis $inner);
    };
}
newtype_with_vis!(pub FromVis(pub u8));
newtype_with_vis!(pub(crate) FromCrateVis(pub(crate) f32));
newtype_with_vis!(FromNoVis(u16));

macro_rules! newtype_with_meta {
    (#[$meta:meta] $name:ident, $path:path) => {
        #[derive(ZORV_DERIVES)]
        #[$meta]
        struct $name($path);
    };
}
newtype_with_meta!(#[doc = "from a meta fragment"] FromMeta, core::primitive::u8);
newtype_with_meta!(#[allow(dead_code)] FromPath, crate::nested::U8);

macro_rules! newtype_with_path_literal {
    ($name:ident, $path:literal) => {
        #[derive(ZORV_DERIVES)]
        #[zorv_traits = $path]
        struct $name(u8);
    };
}
newtype_with_path_literal!(FromLiteral, "zorv_traits");

macro_rules! newtype_of_tokens {
    ($($tokens:tt)*) => {
        #[derive(ZORV_DERIVES)]
        $($tokens)*
    };
}
newtype_of_tokens!(struct FromTokens(Num<[[u8; 2]; 3]>););
