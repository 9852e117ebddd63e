// Definitions with lifetime parameters. The derives write the impl without
// generics (`impl Unsigned for S`), and rustc rejects a type that elides its
// lifetimes there with E0726. That error, and no other, shows that the
// definition parsed and expanded; the harness expects exactly it.

struct Slices<'a>(&'a [u8], &'a [[u8; 2]], &'a mut [&'a str]);

struct References<'a, 'b: 'a>(&'a u8, &'b mut u16, &'static str, &'a &'b u8);

struct TraitObjectReferences<'a>(&'a dyn Fn(), &'a (dyn Fn(u8) -> u8 + Send), &'a mut dyn Iterator<Item = u8>);

struct Lifetimes<'a, 'b, 'c: 'a + 'b>(&'a u8, &'b u8, &'c u8);

struct LifetimeBoundsInWhere<'a, 'b>(&'a u8, &'b u8) where 'b: 'a;

struct LifetimeBoundOnType<'a, T: 'a + ?Sized = u8>(&'a T);

struct AttributesOnGenerics<#[allow(unused)] 'a, #[allow(unused)] T = u8, #[allow(unused)] const N: usize = 1>(&'a [T; N]);

struct WhereLifetimes<'a, 'b, T = u8>(&'a T, &'b T) where 'a: 'b, T: 'a;

struct Mixed<'a, T: Copy + 'a = u8, const N: usize = 2>(pub &'a [T; N], pub(crate) Option<Box<dyn Fn(&'a T) -> [T; N] + 'a>>) where T: Default;

macro_rules! struct_of_tokens {
    ($($tokens:tt)*) => {
        #[derive(ZORV_DERIVES)]
        $($tokens)*
    };
}
struct_of_tokens!(pub(crate) struct FromTokens<'a, T: ?Sized = [u8]> where T: 'a { a: &'a T });

enum Lifetimes<'a, 'b: 'a> { A(&'a u8), B(&'b u8) }

union Lifetime<'a> { a: &'a u8, b: *const u8 }

macro_rules! generic_struct {
    ($name:ident<$lifetime:lifetime, $param:ident = $default:ty>) => {
        #[derive(ZORV_DERIVES)]
        struct $name<$lifetime, $param = $default>(&$lifetime $param);
    };
}
generic_struct!(FromGenericFragments<'a, T = u8>);
