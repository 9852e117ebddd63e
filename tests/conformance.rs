//! Conformance: every type definition of the corpus in `tests/conformance/`
//! is valid Rust, so every one must expand and compile. Each is derived with
//! `Unsigned`, which accepts any struct, enum or union and so tests only the
//! parser; the newtypes also with `Zero` and `ZorvOps`, whose impls copy the
//! inner type.
//!
//! A corpus file holds definitions separated by blank lines. A definition
//! is put in a module of its own after the derive attribute, or, when it
//! makes its type through a macro, gets the derives where it says
//! `ZORV_DERIVES`. `prelude.rs` holds what the definitions mention. All of
//! it is one generated crate, checked with one `cargo check`.

use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};

#[path = "support/generated_crate.rs"]
mod generated_crate;
#[path = "support/json.rs"]
mod json;

use json::Json;

struct Definition {
    file: PathBuf,
    line: usize,
    text: String,
}

/// The derives of the definitions in a corpus file.
fn derives_for(file: &Path) -> &'static str {
    if file.file_stem().is_some_and(|stem| stem == "newtypes") {
        "::zorv_derive::Unsigned, ::zorv_derive::Zero, ::zorv_derive::ZorvOps"
    } else {
        "::zorv_derive::Unsigned"
    }
}

/// The one error code that the definitions of a corpus file must get, if
/// any: the impl without generics cannot elide a type's lifetimes, and
/// that error shows that the derive expanded.
fn expected_error_for(file: &Path) -> Option<&'static str> {
    file.file_stem()
        .is_some_and(|stem| stem == "lifetimes")
        .then_some("E0726")
}

fn read_definitions(dir: &Path) -> Vec<Definition> {
    let mut files: Vec<PathBuf> = fs::read_dir(dir)
        .expect("the corpus folder exists")
        .map(|entry| entry.expect("a readable corpus folder").path())
        .filter(|path| path.extension().is_some_and(|ext| ext == "rs"))
        .filter(|path| path.file_stem().is_some_and(|stem| stem != "prelude"))
        .collect();
    files.sort();
    let mut definitions = Vec::new();
    for file in files {
        let source = fs::read_to_string(&file).expect("a readable corpus file");
        let mut block: Vec<(usize, &str)> = Vec::new();
        for (number, line) in source.lines().chain([""]).enumerate() {
            if !line.trim().is_empty() {
                block.push((number + 1, line));
                continue;
            }
            // Ordinary comments before a definition describe it or the file.
            let start = block
                .iter()
                .position(|(_, line)| {
                    let line = line.trim_start();
                    !line.starts_with("//") || line.starts_with("///")
                })
                .unwrap_or(block.len());
            if start < block.len() {
                let text: Vec<&str> = block[start..].iter().map(|(_, line)| *line).collect();
                definitions.push(Definition {
                    file: file.clone(),
                    line: block[start].0,
                    text: text.join("\n"),
                });
            }
            block.clear();
        }
    }
    definitions
}

/// What checking one generated crate gave: whether cargo succeeded, and the
/// errors of each of its definitions (codes and renderings), with those of
/// the prelude or the crate itself last.
struct Checked {
    success: bool,
    errors: Vec<Vec<(Option<String>, String)>>,
    stderr: String,
}

fn check_crate(name: &str, prelude: &str, definitions: &[&Definition]) -> Checked {
    // Lints are the corpus's own business; only errors count.
    let mut lib = format!("#![allow(warnings)]\n{prelude}\n");
    // The first line of every definition's module in `lib`, in order.
    let mut starts = Vec::new();
    for (index, definition) in definitions.iter().enumerate() {
        starts.push(lib.lines().count() + 1);
        let derives = derives_for(&definition.file);
        let body = if definition.text.contains("ZORV_DERIVES") {
            definition.text.replace("ZORV_DERIVES", derives)
        } else {
            format!("#[derive({derives})]\n{}", definition.text)
        };
        let _ = writeln!(lib, "mod definition_{index} {{\nuse super::*;\n{body}\n}}");
    }
    let dir = generated_crate::write(name, &[("src/lib.rs", &lib)]);
    let output = generated_crate::cargo(&dir, &["check", "--quiet", "--message-format=json"]);

    let mut errors = vec![Vec::new(); definitions.len() + 1];
    for error in json::cargo_errors(&output.stdout) {
        let diagnostic = &error.diagnostic;
        let line = error.primary_line();
        let index = match line.map(|line| starts.partition_point(|&start| start as u64 <= line)) {
            Some(after) if after > 0 => after - 1,
            _ => definitions.len(),
        };
        let code = diagnostic
            .get("code")
            .and_then(|code| code.get("code"))
            .and_then(Json::as_str)
            .map(str::to_owned);
        let rendered = diagnostic
            .get("rendered")
            .and_then(Json::as_str)
            .unwrap_or_default();
        errors[index].push((code, rendered.to_owned()));
    }
    Checked {
        success: output.status.success(),
        errors,
        stderr: String::from_utf8_lossy(&output.stderr).into_owned(),
    }
}

#[test]
fn every_valid_type_definition_expands_and_compiles() {
    let corpus = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/conformance");
    let definitions = read_definitions(&corpus);
    assert!(!definitions.is_empty(), "no definitions found");
    let prelude = fs::read_to_string(corpus.join("prelude.rs")).expect("a readable prelude");

    // The definitions that must compile get a crate of their own, so that
    // no expected error can stop rustc before it has checked them all.
    let (expecting, compiling): (Vec<&Definition>, Vec<&Definition>) = definitions
        .iter()
        .partition(|definition| expected_error_for(&definition.file).is_some());
    let mut failures = String::new();
    for (name, group) in [
        ("conformance", compiling),
        ("conformance-lifetimes", expecting),
    ] {
        let checked = check_crate(name, &prelude, &group);
        for (index, errors) in checked.errors.iter().enumerate() {
            let (origin, expected) = match group.get(index) {
                Some(definition) => (
                    format!("{}:{}", definition.file.display(), definition.line),
                    expected_error_for(&definition.file),
                ),
                None => (format!("the prelude or the crate of {name}"), None),
            };
            let unexpected: Vec<&String> = errors
                .iter()
                .filter(|(code, _)| expected.is_none() || code.as_deref() != expected)
                .map(|(_, rendered)| rendered)
                .collect();
            if !unexpected.is_empty() {
                let _ = writeln!(failures, "{origin}:");
                for rendered in unexpected {
                    let _ = writeln!(failures, "{rendered}");
                }
            } else if let Some(code) = expected.filter(|_| errors.is_empty()) {
                let _ = writeln!(
                    failures,
                    "{origin}: expected error {code}, which shows that the derive expanded"
                );
            }
        }
        let expects_errors = group
            .iter()
            .any(|definition| expected_error_for(&definition.file).is_some());
        if !expects_errors && !checked.success && failures.is_empty() {
            let _ = writeln!(failures, "{name} failed:\n{}", checked.stderr);
        }
    }
    assert!(
        failures.is_empty(),
        "valid definitions failed to expand or compile:\n{failures}"
    );
}
