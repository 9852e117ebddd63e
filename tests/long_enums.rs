//! Enums far longer than any `if ... else if ...` chain that the compiler
//! can walk: `FromPrimitive` and `ToPrimitive` compile on them and
//! round-trip their variants. The discriminants are explicit, negative
//! ones among them, and spaced so that a number between two of them
//! converts to no variant.
//!
//! A `from_i64` call compares with each variant in turn, so the round trip
//! takes every `STRIDE`-th variant, the first and the last.

use std::fmt::Write as _;

#[path = "support/generated_crate.rs"]
mod generated_crate;

const STRIDE: usize = 97;

fn program(variants: usize) -> String {
    let mut enum_body = String::new();
    for i in 0..variants {
        let _ = writeln!(enum_body, "    V{i} = {},", discriminant(i, variants));
    }
    let first = discriminant(0, variants);
    format!(
        r#"use zorv_derive::{{FromPrimitive, ToPrimitive}};
use zorv_traits::prelude::*;

#[derive(Clone, Copy, FromPrimitive, ToPrimitive)]
enum Long {{
{enum_body}}}

fn main() {{
    let mut checked = 0;
    for i in (0..{variants}_i64).step_by({STRIDE}).chain([{variants} - 1]) {{
        let value = 3 * i - {variants};
        let variant = Long::from_i64(value).expect("a discriminant converts");
        assert_eq!(variant as i64, value);
        assert_eq!(variant.to_i64(), Some(value));
        assert_eq!(variant.to_u64(), Some(value as u64));
        assert_eq!(Long::from_u64(value as u64).map(|variant| variant as i64), Some(value));
        assert!(Long::from_i64(value + 1).is_none());
        checked += 1;
    }}
    assert!(Long::from_i64({first} - 3).is_none());
    println!("{{checked}} round trips");
}}
"#
    )
}

fn discriminant(i: usize, variants: usize) -> i64 {
    3 * i as i64 - variants as i64
}

fn builds_and_round_trips(variants: usize) {
    let name = format!("long-enum-{variants}");
    let dir = generated_crate::write(&name, &[("src/main.rs", &program(variants))]);
    let output = generated_crate::cargo(&dir, &["run", "--quiet"]);
    let expected = format!("{} round trips\n", (variants + STRIDE - 1) / STRIDE + 1);
    assert!(
        output.status.success() && output.stdout == expected.as_bytes(),
        "the enum of {variants} variants failed:\n{}\n{}",
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    );
}

#[test]
fn twenty_thousand_variants() {
    builds_and_round_trips(20_000);
}

/// Slow (minutes, and gigabytes of the compiler's memory); CI runs it.
#[test]
#[ignore]
fn a_hundred_thousand_variants() {
    builds_and_round_trips(100_000);
}
