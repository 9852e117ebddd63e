use zorv_derive::{Unsigned, Zero};

#[derive(Zero)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits]
struct Bare(f64);

#[derive(Zero)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits(some_other_ident)]
struct List(f64);

#[derive(Zero)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits = some_other_ident] //~ ERROR attribute value must be a literal
struct PathValue(f64);

#[derive(Zero)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits = 5]
struct Integer(f64);

#[derive(Zero)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits = b"x"]
struct ByteString(f64);

// `Unsigned` takes any shape, so the attribute is the first thing it checks.
#[derive(Unsigned)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits = 5]
enum Level {
    A,
}

#[derive(Unsigned)] //~ ERROR #[zorv_traits] attribute value must be a str
#[zorv_traits]
struct Unit;

fn main() {}
