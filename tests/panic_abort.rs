//! A refusal where panics abort. `RUSTFLAGS="-C panic=abort"` builds the
//! proc macro that way too, and a panic would then end the compiler with
//! no message; the refusal is a compile error instead, with the panic's
//! message at the span the host reports a derive's panic at. The crate is
//! checked twice, with the flag in a target directory of its own and
//! without it in that of the generated crates, and the two errors are
//! compared.

use std::path::Path;
use std::process::{Command, Output};

#[path = "support/generated_crate.rs"]
mod generated_crate;
#[path = "support/json.rs"]
mod json;

use json::{CargoError, Json};

const PROGRAM: &str = r#"use zorv_derive::{One, Zero};

#[derive(Zero)]
enum Refused { A }

#[derive(Clone, Copy, PartialEq, One)]
struct Accepted(f64);

impl core::ops::Mul for Accepted {
    type Output = Self;
    fn mul(self, other: Self) -> Self { Accepted(self.0 * other.0) }
}

fn main() {}
"#;

const MESSAGE: &str = "This trait can only be derived for newtypes";

const CHECK: [&str; 2] = ["check", "--message-format=json"];

/// The errors that cargo reported, once it failed as for a compile error
/// rather than for a compiler that died.
fn errors(output: Output, what: &str) -> Vec<CargoError> {
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert_eq!(
        output.status.code(),
        Some(101),
        "{what} did not fail with a compile error:\n{stderr}"
    );
    assert!(
        !stderr.contains("SIGABRT") && !stderr.contains("signal: 6"),
        "the compiler aborted:\n{stderr}"
    );
    json::cargo_errors(&output.stdout)
}

/// The message, the help lines, and the primary span's position.
fn summary(error: &CargoError) -> (String, Vec<String>, Vec<u64>) {
    let text = |json: &Json| {
        json.get("message")
            .and_then(Json::as_str)
            .unwrap_or_default()
            .to_owned()
    };
    let children = error
        .diagnostic
        .get("children")
        .and_then(Json::as_array)
        .unwrap_or(&[])
        .iter()
        .map(text)
        .collect();
    let span = error.primary_span().expect("the error points somewhere");
    let position = ["line_start", "column_start", "line_end", "column_end"]
        .iter()
        .map(|key| span.get(key).and_then(Json::as_u64).expect("a position"))
        .collect();
    (text(&error.diagnostic), children, position)
}

#[test]
fn a_refusal_under_panic_abort_is_a_compile_error_at_the_panics_span() {
    let dir = generated_crate::write("panic-abort", &[("src/main.rs", PROGRAM)]);

    let cargo = option_env!("CARGO").unwrap_or("cargo");
    let aborting = Command::new(cargo)
        .current_dir(&dir)
        .args(CHECK)
        .arg("--offline")
        .arg("--target-dir")
        .arg(Path::new(env!("CARGO_TARGET_TMPDIR")).join("panic-abort"))
        .env("RUSTFLAGS", "-C panic=abort")
        .env_remove("CARGO_ENCODED_RUSTFLAGS")
        .env_remove("CARGO_TARGET_DIR")
        .output()
        .expect("cargo runs");
    let aborting = errors(aborting, "cargo check under panic=abort");
    let unwinding = errors(generated_crate::cargo(&dir, &CHECK), "cargo check");
    let [aborting] = &aborting[..] else {
        panic!(
            "expected one error under panic=abort, got {}",
            aborting.len()
        );
    };
    let [unwinding] = &unwinding[..] else {
        panic!(
            "expected one error under unwinding, got {}",
            unwinding.len()
        );
    };

    let (message, helps, position) = summary(aborting);
    assert_eq!(message, MESSAGE);
    assert!(helps.is_empty(), "{helps:?}");
    // The derive's name in `#[derive(Zero)]`, on line 3.
    assert_eq!(position, [3, 10, 3, 14]);

    let (panicked, panic_helps, panic_position) = summary(unwinding);
    assert_eq!(panicked, "proc-macro derive panicked");
    assert_eq!(panic_helps, [format!("message: {MESSAGE}")]);
    assert_eq!(panic_position, position);
}
