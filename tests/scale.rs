//! Large inputs through the host: a field type nested thousands of groups
//! deep, and an enum with thousands of variants that a declarative macro
//! makes (its discriminants arrive in invisible groups). The bridge carries
//! both across with loops; the generated crate is built and run.

use std::fmt::Write as _;

#[path = "support/generated_crate.rs"]
mod generated_crate;

// Well within what rustc itself handles: it overflows its own stack on
// types some ten thousand groups deep, whichever derives they carry. The
// core's own tests go a hundred thousand deep.
const DEPTH: usize = 5_000;
const VARIANTS: usize = 2_000;

fn program() -> String {
    let parentheses = format!("{}u8{}", "(".repeat(DEPTH), ")".repeat(DEPTH));
    let arrays = format!("{}u8{}", "[".repeat(DEPTH), "; 1]".repeat(DEPTH));
    let mut variants = String::new();
    for i in 0..VARIANTS {
        let _ = write!(variants, "V{i} = {i}, ");
    }
    format!(
        r#"#![allow(unused_parens, dead_code)]
// The layout of the nested arrays takes a query per level.
#![recursion_limit = "8192"]
use zorv_derive::{{FromPrimitive, ToPrimitive, Unsigned, Zero}};
use zorv_traits::{{FromPrimitive as _, ToPrimitive as _, Zero as _}};

#[derive(Debug, Clone, Copy, PartialEq, Zero, Unsigned)]
struct Deep({parentheses});

impl core::ops::Add for Deep {{
    type Output = Self;
    fn add(self, other: Self) -> Self {{
        Deep(self.0 + other.0)
    }}
}}

#[derive(Unsigned)]
struct DeepArrays({arrays});

macro_rules! many {{
    ($($variant:ident = $value:expr),* $(,)?) => {{
        #[derive(Debug, Clone, Copy, PartialEq, FromPrimitive, ToPrimitive)]
        enum Many {{ $($variant = $value),* }}
        const ALL: &[Many] = &[$(Many::$variant),*];
    }};
}}
many!({variants});

fn main() {{
    assert_eq!(Deep::zero(), Deep(0));
    assert!(Deep(0).is_zero());
    assert_eq!(ALL.len(), {VARIANTS});
    for (value, variant) in ALL.iter().enumerate() {{
        assert_eq!(Many::from_i64(value as i64), Some(*variant));
        assert_eq!(Many::from_u64(value as u64), Some(*variant));
        assert_eq!(variant.to_i64(), Some(value as i64));
    }}
    assert_eq!(Many::from_i64({VARIANTS}), None);
    assert_eq!(Many::from_i64(-1), None);
    println!("checked");
}}
"#
    )
}

#[test]
fn deep_types_and_many_variants_expand_and_work() {
    let program = program();
    let dir = generated_crate::write("scale", &[("src/main.rs", &program)]);
    let output = generated_crate::cargo(&dir, &["run", "--quiet"]);
    assert!(
        output.status.success() && output.stdout == b"checked\n",
        "the generated crate failed:\n{}\n{}",
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    );
}
