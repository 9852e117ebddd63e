//! What the viewer shows is what the derives generate: the showcase's types
//! without our derives, followed by the viewer's output for them, build as
//! a crate of their own.

use std::fs;
use std::path::Path;
use std::process::Command;

#[path = "support/viewer.rs"]
mod support;

use support::{checkout, viewer};

const OURS: [&str; 10] = [
    "FromPrimitive",
    "ToPrimitive",
    "ZorvOps",
    "ZorvCast",
    "Zero",
    "One",
    "Zorv",
    "Float",
    "Signed",
    "Unsigned",
];

/// `source` with our derives taken out of its `#[derive(...)]` lists (which
/// may span lines), and without the `zorv_traits` attributes and the
/// imports of the derive crate, which only our derives use.
fn without_our_derives(source: &str) -> String {
    let mut out = String::new();
    let mut rest = source;
    while let Some(start) = rest.find("#[derive(") {
        out += &rest[..start];
        let list_start = start + "#[derive(".len();
        let list_end = list_start + rest[list_start..].find(")]").expect("a closed derive list");
        let kept: Vec<&str> = rest[list_start..list_end]
            .split(',')
            .map(str::trim)
            .filter(|name| {
                let last = name.rsplit("::").next().unwrap_or(name);
                !name.is_empty() && !OURS.contains(&last)
            })
            .collect();
        if !kept.is_empty() {
            out += &format!("#[derive({})]", kept.join(", "));
        }
        rest = &rest[list_end + ")]".len()..];
    }
    out += rest;
    let mut lines: Vec<&str> = Vec::new();
    let mut in_import = false;
    for line in out.lines() {
        let trimmed = line.trim_start();
        if in_import || trimmed.starts_with("use zorv_derive::") {
            in_import = !trimmed.ends_with(';');
        } else if !trimmed.starts_with("#[zorv_traits") {
            lines.push(line);
        }
    }
    lines.join("\n")
}

#[test]
fn viewer_output_builds_with_the_types_it_came_from() {
    let checkout = checkout();
    let showcase = checkout.join("examples/showcase.rs");
    let output = viewer()
        .arg("--no-rustfmt")
        .arg(&showcase)
        .output()
        .expect("the viewer runs");
    assert!(
        output.status.success(),
        "the viewer failed:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
    let source = fs::read_to_string(&showcase).expect("a readable showcase");
    let types = without_our_derives(&source);
    assert!(
        !types.contains("zorv_derive"),
        "the derive crate is still named in:\n{types}"
    );
    let main = format!(
        "{types}\n\n{}",
        String::from_utf8(output.stdout).expect("UTF-8 output")
    );

    let work = Path::new(env!("CARGO_TARGET_TMPDIR")).join("generated-code");
    fs::create_dir_all(work.join("src")).expect("a writable target folder");
    fs::write(work.join("src/main.rs"), main).expect("a writable target folder");
    fs::write(
        work.join("Cargo.toml"),
        format!(
            "[package]\nname = \"generated-code\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
             [dependencies]\nzorv-traits = {{ path = {:?} }}\n\n[workspace]\n",
            checkout.join("traits").display().to_string()
        ),
    )
    .expect("a writable target folder");
    let cargo = option_env!("CARGO").unwrap_or("cargo");
    let check = Command::new(cargo)
        .current_dir(&work)
        .args(["check", "--offline", "--quiet"])
        .arg("--target-dir")
        .arg(work.join("target"))
        .env_remove("CARGO_TARGET_DIR")
        .output()
        .expect("cargo runs");
    assert!(
        check.status.success(),
        "{} does not build:\n{}",
        work.join("src/main.rs").display(),
        String::from_utf8_lossy(&check.stderr)
    );
}
