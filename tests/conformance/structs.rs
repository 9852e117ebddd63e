// Structs, each derived with `Unsigned`. Generic parameters have defaults so
// that the non-generic impl names a complete type.

struct Unit;

struct Tuple(u8);

struct TupleTrailingComma(u8, u16,);

struct EmptyTuple();

struct EmptyBraces {}

struct Named { a: u8, b: u16 }

struct NamedTrailingComma { a: u8, }

pub struct Public;

pub(crate) struct Crate;

pub(self) struct SelfVisible;

pub(super) struct Super;

pub(in crate) struct InCrate;

pub(in self) struct InSelf;

pub(in super) struct InSuper;

struct FieldVisibilities { pub a: u8, pub(crate) b: u8, pub(super) c: u8, pub(in crate) d: u8, pub(self) e: u8 }

struct TupleVisibilities(pub u8, pub(crate) u16, pub(in super) u32);

// `pub` then a tuple type, not a restricted visibility.
struct PublicTupleField(pub (u8, u8));

struct CrateThenTupleField(pub(crate) (u8,));

struct r#type { r#struct: u8, r#fn: u16 }

struct r#dyn(r#u8);

struct Größe { maß: u8 }

struct _Underscored;

struct Tuples((), (u8,), (u8, u16), ((u8, u8), (u16,)));

struct Arrays([u8; 4], [[u8; 2]; 3], [[[u8; 1]; 2]; 3]);

struct ArrayLengths([u8; LEN], [u8; 1 + 2 * 3], [u8; { 2 + 2 }], [u8; LEN as usize - 1], [u8; core::mem::size_of::<u16>()]);

struct Pointers(*const u8, *mut u16, *const *mut [u8]);

struct StaticReferences(&'static u8, &'static mut [u16], &'static &'static str, &'static dyn Fn(), &'static (dyn Fn(u8) -> u8 + Send));

struct Paths(::core::option::Option<u8>, core::num::Wrapping<u8>, crate::nested::U8, self::Local, super::nested::deeper::I32);
struct Local;

struct Turbofish(Option::<u8>, Vec::<Vec::<u8>>);

struct NestedGenerics(Vec<Vec<u8>>, Option<Vec<Vec<u8>>>, Vec<Vec<Vec<Vec<u8>>>>);

struct Maps(std::collections::HashMap<u8, Vec<u8>>, std::collections::BTreeMap<Vec<u8>, Option<Vec<u8>>>);

struct ShiftLikeClosers(Vec<Option<u8>>, Pair<Vec<u8>, Vec<Vec<u8>>>);

struct QualifiedPaths(<u8 as Tr>::Out, <Vec<u16> as Tr>::Out, <Vec<Vec<u8>> as IntoIterator>::Item);

struct QualifiedWithGenerics(<Vec<u8> as IntoIterator>::IntoIter, <u8 as core::ops::Add<u8>>::Output);

struct Aliases(Id<u8>, Id<Id<u8>>, Pair<u8>, Pair<u8, u16>);

struct FunctionPointers(fn(), fn(u8) -> u16, fn(u8, u16,) -> (u8, u16), fn() -> fn() -> u8);

struct UnsafeExternFunctionPointers(unsafe fn(u8), extern "C" fn(u8) -> u8, unsafe extern "C" fn(u8, ...) -> u8, extern fn());

struct NamedParameters(fn(a: u8, b: u16) -> u32, fn(_: u8), unsafe extern "system" fn(handle: *mut u8));

struct NeverReturning(fn() -> !, unsafe extern "C" fn(u8) -> !);

struct HigherRankedFunctionPointers(for<'a> fn(&'a u8) -> &'a u8, for<'a, 'b> fn(&'a u8, &'b u8) -> &'a u8);

struct TraitObjects(Box<dyn Fn()>, Box<dyn Fn(u8) -> u8 + Send + Sync>, Box<dyn core::fmt::Debug + 'static>);

struct HigherRankedTraitObject(Box<dyn for<'a> Fn(&'a u8) -> &'a u8 + Send>);

struct TraitObjectWithGenerics(Box<dyn Iterator<Item = Vec<u8>>>, Box<dyn Gen<'static, u8>>, Box<dyn for<'a> Gen<'a, Vec<Vec<u8>>>>);

struct ParenthesizedBounds(Box<dyn (Fn()) + Send>, Box<(dyn Fn())>);

struct TypeMacros(ty!(u8), ty![u16], ty! { u32 }, Vec<ty!(u8)>);

struct PhantomFunctions<T = u8>(PhantomData<fn() -> T>, PhantomData<fn(T)>, PhantomData<*const T>);

struct TypeDefault<T = u8>(T);

struct TypeDefaults<A = u8, B = Vec<A>, C = Option<B>>(A, B, C);

struct BoundedDefault<T: Copy + Default = u8>(T);

struct MaybeSized<T: ?Sized = [u8]>(Box<T>);

struct BoundWithGenerics<T: Gen<'static, Vec<u8>> = u8>(T);

struct BoundWithAssociatedType<T: Iterator<Item = u8> = core::iter::Empty<u8>>(T);

struct BoundWithAssociatedTypeBound<T: Iterator<Item: Copy> = core::iter::Empty<u8>>(T);

struct FnBound<F: Fn(u8) -> u8 = fn(u8) -> u8>(F);

struct HigherRankedBound<F: for<'a> Fn(&'a u8) -> &'a u8 = for<'a> fn(&'a u8) -> &'a u8>(F);

struct ParenthesizedBound<T: (Copy) + ?Sized = u8>(PhantomData<T>);

struct ConstGeneric<const N: usize = 3>([u8; N]);

struct ConstGenerics<const A: usize = 1, const B: bool = true, const C: char = 'x', const D: i8 = -1>;

struct ConstBlockDefault<const N: usize = { 1 + 2 }>([u8; N]);

struct ConstAfterType<T = u8, const N: usize = 2>([T; N]);

struct ConstArguments(Num<u8, 3>, Num<u8, { 1 + 2 }>, Num<u8, LEN>, Num<u8, { LEN * 2 }>);

struct Where<T = u8>(T) where T: Copy;

struct WhereTrailingComma<T = u8, U = u8>(T, U) where T: Copy, U: Clone,;

struct WhereEmpty<T = u8>(T) where;

struct WhereBeforeBraces<T = u8> where T: Copy { a: T }

struct WhereOnUnit<const N: usize = 1> where [u8; N]: Copy;

struct WhereUnitEmpty where;

struct WhereConcreteTypes where u8: Copy, Vec<u8>: Clone, [u8; 2]: Copy, (): Copy;

struct WhereHigherRanked<T = u8>(T) where for<'a> &'a T: core::fmt::Debug;

struct WhereQualified<T = u8>(T) where <T as Tr>::Out: Copy, T: Tr;

struct WhereNestedGenerics<T = Vec<Vec<u8>>>(T) where T: Into<Vec<Vec<u8>>>, Option<Vec<T>>: Clone;

struct WhereFnBound<F = fn() -> u8>(F) where F: Fn() -> u8;

struct WhereShift<T = Vec<Vec<u8>>>(T) where T: Into<Vec<Vec<u8>>>;

struct WhereAssociatedBound<T = core::iter::Empty<u8>>(T) where T: Iterator<Item: Copy>;

struct NamedWithWhere<T = u8> where T: Copy, { a: T, b: Vec<T> }

struct TrailingCommaInGenerics<T = u8, const N: usize = 1,>([T; N]);

struct TrailingPlusInBounds<T: Copy + Clone + = u8>(T) where T: Default +;

struct ConstDefaultPath<const N: usize = LEN>([u8; N]);

struct QualifiedDefault<T = <u8 as Tr>::Out>(T);

struct WhereMaybeSized<T = [u8]>(Box<T>) where T: ?Sized;

struct Abis(extern "Rust" fn(), extern "C-unwind" fn(u8), unsafe extern "system" fn() -> u8);

struct ArraysOfFunctions([fn(u8) -> u8; 2], Option<fn(&u8) -> &u8>, [Box<dyn Fn() -> Vec<u8>>; 1]);

struct RecursiveNamed { next: Option<Box<Self>>, children: Vec<Self> }

struct RecursiveTuple(Option<Box<Self>>);

/// A doc comment.
struct LineDocComment;

/** A block doc comment. */
struct BlockDocComment;

/// Several
/// lines of `doc`, with "quotes" and \ backslashes.
struct MultilineDoc;

#[doc = "an attribute"]
#[doc(hidden)]
struct DocAttributes;

#[doc = concat!("a ", "macro")]
struct DocFromMacro;

#[allow(dead_code, unused)]
#[warn(missing_docs)]
#[deny(unsafe_code)]
#[forbid(unused_must_use)]
struct LintAttributes;

#[expect(dead_code)]
struct Expected;

#[repr(C)]
struct ReprC { a: u8 }

#[repr(C, align(8))]
struct ReprAligned(u8);

#[repr(C, packed(2))]
struct ReprPacked(u8, u32);

#[repr(transparent)]
struct ReprTransparent(u8);

#[must_use]
#[must_use = "reason"]
struct MustUse;

#[deprecated]
struct Deprecated;

#[deprecated(since = "1.0.0", note = "use another")]
struct DeprecatedWithArguments;

#[non_exhaustive]
struct NonExhaustive { a: u8 }

#[rustfmt::skip]
struct ToolAttribute;

#[rustfmt::skip::attributes(derive)]
struct ToolAttributeWithArguments;

#[rustfmt::parentheses(a b c)]
#[rustfmt::brackets[a, b; c]]
#[rustfmt::braces { a => b }]
#[rustfmt::value = 5]
struct ToolAttributesWithEveryDelimiter;

#[diagnostic::unknown(a)]
#[diagnostic::unknown[b]]
#[diagnostic::unknown{c}]
struct DiagnosticNamespace;

#[cfg_attr(all(), doc = "configured")]
#[cfg_attr(any(), doc = "not configured")]
struct ConfiguredAttributes;

#[cfg(all())]
struct Configured;

#[zorv_traits = "zorv_traits"]
struct ExplicitPath;

#[zorv_traits = r#"zorv_traits"#]
struct ExplicitRawPath;

#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
struct OtherDerives(u8);

struct FieldAttributes { #[doc = "a"] a: u8, #[allow(unused)] pub b: u8, /// c
    c: u8, #[rustfmt::skip] #[doc(hidden)] pub(crate) d: u8 }

struct TupleFieldAttributes(#[doc = "a"] u8, #[allow(unused)] pub u8, /** c */ pub(crate) u8);

struct ConstExpressionsInTypes([u8; three() as usize], [u8; id(2)], [u8; if true { 1 } else { 2 }], [u8; match 1 { 1 => 2, _ => 3 }]);

struct ArrayLengthWithGenericsAndComparisons([u8; (1 < 2) as usize], [u8; (2 > 1) as usize + (1 >= 1) as usize], [u8; core::mem::size_of::<Vec<Vec<u8>>>() / 8]);

struct ArrayLengthShifts([u8; 1 << 2], [u8; 16 >> 2], [u8; (1 << 3) >> 1]);

struct ArrayLengthBlock([u8; { const X: usize = 2; X }], [u8; { let x = 3; x }]);

struct Underscore { _a: u8, _b: u8 }

struct KeywordishNames { union: u8, default: u8, auto: u8, macro_rules: u8, raw: u8, safe: u8, dyn_: u8 }

struct NestedInvisibleLooking(Option<(u8, (u16, [u32; 2]))>);

// Definitions made by declarative macros: the fragments arrive in the
// invisible groups of their kinds.
macro_rules! tuple_struct {
    ($name:ident, $($field:ty),*) => {
        #[derive(ZORV_DERIVES)]
        struct $name($($field),*);
    };
}
tuple_struct!(FromTys, u8, Vec<Vec<u8>>, [[u8; 2]; 3], Box<dyn for<'a> Fn(&'a u8) -> &'a u8 + Send>);

macro_rules! named_struct {
    ($vis:vis $name:ident { $($field_vis:vis $field:ident : $ty:ty),* $(,)? }) => {
        #[derive(ZORV_DERIVES)]
        $vis struct $name { $($field_vis $field: $ty),* }
    };
}
named_struct!(pub FromNamedFragments { pub a: u8, pub(crate) b: Option<Vec<u8>>, c: fn() -> u8, });

macro_rules! attributed_struct {
    ($(#[$meta:meta])* $name:ident) => {
        #[derive(ZORV_DERIVES)]
        $(#[$meta])*
        struct $name;
    };
}
attributed_struct!(#[doc = "from a meta fragment"] #[allow(unused)] #[repr(C)] FromMetaFragments);

macro_rules! struct_with_where {
    ($name:ident where $($bounds:tt)*) => {
        #[derive(ZORV_DERIVES)]
        struct $name<T = u8>(T) where $($bounds)*;
    };
}
struct_with_where!(FromWhereTokens where T: Copy, Vec<T>: Clone);

macro_rules! array_struct {
    ($name:ident, $length:expr) => {
        #[derive(ZORV_DERIVES)]
        struct $name([u8; $length]);
    };
}
array_struct!(FromLengthExpression, 1 + LEN * 2);

macro_rules! passed_on {
    ($name:ident, $field:ty) => {
        tuple_struct!($name, $field);
    };
}
macro_rules! tuple_struct {
    ($name:ident, $($field:ty),*) => {
        #[derive(ZORV_DERIVES)]
        struct $name($($field),*);
    };
}
passed_on!(FromFragmentPassedOn, Vec<Vec<u8>>);

macro_rules! derived_item {
    ($item:item) => {
        #[derive(ZORV_DERIVES)]
        $item
    };
}
derived_item!(struct FromItem<T = u8>(Vec<T>) where T: Copy;);

macro_rules! struct_with_raw_field {
    ($name:ident, $field:ident) => {
        #[derive(ZORV_DERIVES)]
        struct $name { $field: u8 }
    };
}
struct_with_raw_field!(FromRawField, r#type);
