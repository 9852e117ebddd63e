//! Compile-fail fixtures: each file in `tests/compile-fail/` must fail to
//! compile, every error it gives must be on the line of a `//~ ERROR <text>`
//! comment and contain its text, and every such comment must be met.
//!
//! All fixtures are binaries of one generated crate that depends on this
//! workspace, checked with a single `cargo check --keep-going` in the target
//! directory of the generated crates, so later runs reuse its build of the
//! derives.

use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

#[path = "support/json.rs"]
mod json;

use json::Json;

struct Expected {
    line: u64,
    text: String,
}

struct Fixture {
    name: String,
    path: PathBuf,
    expected: Vec<Expected>,
}

struct Reported {
    line: Option<u64>,
    /// The message and its notes and helps, without the quoted source,
    /// which would hold the `//~ ERROR` comment itself.
    messages: String,
    rendered: String,
}

#[test]
fn fixtures_fail_with_their_expected_errors() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let fixtures = read_fixtures(&root.join("tests/compile-fail"));
    assert!(!fixtures.is_empty(), "no fixtures found");
    let output = check_fixtures(root, &fixtures);

    let mut failures = String::new();
    for fixture in &fixtures {
        let mut seen = vec![false; fixture.expected.len()];
        for (_, error) in output.iter().filter(|(name, _)| *name == fixture.name) {
            let matching = fixture.expected.iter().position(|expected| {
                error.line == Some(expected.line) && error.messages.contains(&expected.text)
            });
            match matching {
                Some(index) => seen[index] = true,
                None => {
                    let _ = writeln!(
                        failures,
                        "{}: unexpected error:\n{}",
                        fixture.path.display(),
                        error.rendered
                    );
                }
            }
        }
        for (expected, seen) in fixture.expected.iter().zip(seen) {
            if !seen {
                let _ = writeln!(
                    failures,
                    "{}:{}: expected an error containing {:?}",
                    fixture.path.display(),
                    expected.line,
                    expected.text
                );
            }
        }
    }
    assert!(failures.is_empty(), "{failures}");
}

fn read_fixtures(dir: &Path) -> Vec<Fixture> {
    let mut paths: Vec<PathBuf> = fs::read_dir(dir)
        .expect("the fixture folder exists")
        .map(|entry| entry.expect("a readable fixture folder").path())
        .filter(|path| path.extension().is_some_and(|ext| ext == "rs"))
        .collect();
    paths.sort();
    paths
        .into_iter()
        .map(|path| {
            let source = fs::read_to_string(&path).expect("a readable fixture");
            let expected: Vec<Expected> = source
                .lines()
                .zip(1..)
                .filter_map(|(line, number)| {
                    let (_, text) = line.split_once("//~ ERROR ")?;
                    Some(Expected {
                        line: number,
                        text: text.trim().to_owned(),
                    })
                })
                .collect();
            assert!(
                !expected.is_empty(),
                "{} names no expected error",
                path.display()
            );
            let name = path
                .file_stem()
                .expect("a file name")
                .to_string_lossy()
                .replace('-', "_");
            Fixture {
                name,
                path,
                expected,
            }
        })
        .collect()
}

/// Checks every fixture and returns its errors, by fixture name.
fn check_fixtures(root: &Path, fixtures: &[Fixture]) -> Vec<(String, Reported)> {
    let work = Path::new(env!("CARGO_TARGET_TMPDIR")).join("compile-fail");
    fs::create_dir_all(&work).expect("a work folder");
    let mut manifest = format!(
        "[package]\nname = \"compile-fail-fixtures\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\nzorv-derive = {{ path = {root:?} }}\nzorv-traits = {{ path = {traits:?} }}\n\n[workspace]\n",
        root = root.display().to_string(),
        traits = root.join("traits").display().to_string(),
    );
    for fixture in fixtures {
        let _ = write!(
            manifest,
            "\n[[bin]]\nname = {:?}\npath = {:?}\n",
            fixture.name,
            fixture.path.display().to_string()
        );
    }
    fs::write(work.join("Cargo.toml"), manifest).expect("a writable work folder");

    let cargo = option_env!("CARGO").unwrap_or("cargo");
    let output = Command::new(cargo)
        .current_dir(&work)
        .args([
            "check",
            "--offline",
            "--quiet",
            "--keep-going",
            "--bins",
            "--message-format=json",
        ])
        .arg("--target-dir")
        // Shared with the other generated crates (`support/generated_crate.rs`),
        // which then reuse this build of the derives.
        .arg(Path::new(env!("CARGO_TARGET_TMPDIR")).join("generated-crates"))
        .env_remove("CARGO_TARGET_DIR")
        .output()
        .expect("cargo runs");
    let mut errors = Vec::new();
    for error in json::cargo_errors(&output.stdout) {
        let diagnostic = &error.diagnostic;
        let has_spans = diagnostic
            .get("spans")
            .and_then(Json::as_array)
            .is_some_and(|spans| !spans.is_empty());
        if !has_spans {
            continue; // "aborting due to ..." and the like
        }
        let line = error.primary_line();
        let mut messages = diagnostic
            .get("message")
            .and_then(Json::as_str)
            .unwrap_or_default()
            .to_owned();
        for child in diagnostic
            .get("children")
            .and_then(Json::as_array)
            .unwrap_or(&[])
        {
            messages.push('\n');
            messages.push_str(
                child
                    .get("message")
                    .and_then(Json::as_str)
                    .unwrap_or_default(),
            );
        }
        let rendered = diagnostic
            .get("rendered")
            .and_then(Json::as_str)
            .unwrap_or_default()
            .to_owned();
        errors.push((
            error.target.clone(),
            Reported {
                line,
                messages,
                rendered,
            },
        ));
    }
    assert!(
        !errors.is_empty(),
        "cargo check reported no errors at all:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
    errors
}
