use zorv_derive::Unsigned;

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
