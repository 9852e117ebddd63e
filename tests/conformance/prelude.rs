// What the definitions of the corpus mention. Every definition is compiled
// in a module of its own that sees these items through `use super::*;`.

use core::marker::PhantomData;

/// A stand-in number over any type, so that a newtype's inner type can be
/// spelled with every construct of the type grammar and still have the
/// operations that `Zero` and `ZorvOps` forward to.
pub struct Num<T: ?Sized = u8, const N: usize = 0>(pub PhantomData<T>);

macro_rules! num_operators {
    ($($operator:ident $method:ident),*) => {$(
        impl<T: ?Sized, const N: usize> ::core::ops::$operator for Num<T, N> {
            type Output = Self;
            fn $method(self, _: Self) -> Self {
                self
            }
        }
    )*};
}
num_operators!(Add add, Sub sub, Mul mul, Div div, Rem rem);

impl<T: ?Sized, const N: usize> zorv_traits::Zero for Num<T, N> {
    fn zero() -> Self {
        Num(PhantomData)
    }
    fn is_zero(&self) -> bool {
        true
    }
}

/// A trait with an associated type and constant, for qualified paths.
pub trait Tr {
    type Out;
    const C: isize;
}
impl Tr for u8 {
    type Out = u8;
    const C: isize = 7;
}
impl<T> Tr for Vec<T> {
    type Out = T;
    const C: isize = 8;
}

impl<A, B> Tr for (A, B) {
    type Out = A;
    const C: isize = 9;
}

/// A trait with a generic associated type, for qualified paths with
/// generic arguments.
pub trait Gat {
    type Of<A, B>;
}
impl Gat for u8 {
    type Of<A, B> = A;
}

/// The first of two types, through a qualified path.
pub type First<A, B> = <(A, B) as Tr>::Out;

/// A trait with generic and lifetime parameters, for bounds.
pub trait Gen<'a, T: ?Sized = u8> {}
impl<'a, T: ?Sized, U> Gen<'a, T> for U {}

pub type Id<T> = T;
pub type Pair<A, B = A> = (A, B);

pub const LEN: usize = 4;
pub const fn three() -> isize {
    3
}
pub const fn id<T: Copy>(value: T) -> T {
    value
}

pub mod nested {
    pub type U8 = u8;
    pub mod deeper {
        pub type I32 = i32;
        pub struct Unit;
    }
}

/// A macro in type position, with each delimiter.
macro_rules! ty {
    ($t:ty) => {
        $t
    };
}
