//! The viewer as a user runs it: its output on the showcase against a golden
//! file, with and without rustfmt, and its exit status and error lines for
//! inputs it cannot use.

use std::fs;
use std::io::Write;
use std::path::Path;
use std::process::{Command, Output, Stdio};

#[path = "support/viewer.rs"]
mod support;

use support::{checkout, output_with_input, text};

/// Runs the viewer in the checkout, with `input` on its standard input.
fn viewer(arguments: &[&str], input: &[u8], path: Option<&Path>) -> Output {
    let mut command = support::viewer();
    command.args(arguments);
    if let Some(path) = path {
        command.env("PATH", path);
    }
    output_with_input(&mut command, input)
}

/// Compares `actual` with the golden file `name`; on a difference, leaves
/// the actual text beside the test's other files and names the first line
/// that differs.
fn assert_golden(name: &str, actual: &str) {
    let golden = checkout().join("tools/zorv-expand/tests/golden").join(name);
    let expected = fs::read_to_string(&golden).expect("a readable golden file");
    if actual == expected {
        return;
    }
    let kept = Path::new(env!("CARGO_TARGET_TMPDIR")).join(name);
    fs::write(&kept, actual).expect("a writable target folder");
    let line = actual
        .lines()
        .zip(expected.lines())
        .position(|(a, e)| a != e)
        .unwrap_or_else(|| actual.lines().count().min(expected.lines().count()));
    panic!(
        "the output differs from {} from line {}; it is in {}",
        golden.display(),
        line + 1,
        kept.display()
    );
}

#[test]
fn showcase_prints_its_golden_expansions() {
    let output = viewer(&["--no-rustfmt", "examples/showcase.rs"], b"", None);
    assert_eq!(text(&output.stderr), "");
    assert_eq!(output.status.code(), Some(0));
    assert_golden("showcase.txt", &text(&output.stdout));
}

fn rustfmt(code: &str) -> Option<String> {
    let mut child = Command::new("rustfmt")
        .args(["--edition", "2021", "--emit", "stdout"])
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .spawn()
        .ok()?;
    child.stdin.take()?.write_all(code.as_bytes()).ok()?;
    let output = child.wait_with_output().ok()?;
    output.status.success().then(|| text(&output.stdout))
}

#[test]
fn rustfmt_lays_out_the_same_code_when_it_is_installed() {
    let plain = text(&viewer(&["--no-rustfmt", "examples/showcase.rs"], b"", None).stdout);
    // Without rustfmt on the PATH the viewer lays the code out itself.
    let empty = Path::new(env!("CARGO_TARGET_TMPDIR")).join("no-programs");
    fs::create_dir_all(&empty).expect("a writable target folder");
    let without = viewer(&["examples/showcase.rs"], b"", Some(&empty));
    assert_eq!(text(&without.stderr), "");
    assert_eq!(text(&without.stdout), plain, "without rustfmt on the PATH");
    // With it, the viewer's output is rustfmt's layout of the same code.
    if let Some(formatted) = rustfmt(&plain) {
        let with = viewer(&["examples/showcase.rs"], b"", None);
        assert_eq!(text(&with.stderr), "");
        assert_eq!(text(&with.stdout), formatted, "through rustfmt");
    }
}

struct BadInput {
    name: &'static str,
    arguments: Vec<String>,
    input: &'static [u8],
    status: i32,
    err: String,
    /// The golden file of its standard output, when it prints any.
    out: Option<&'static str>,
}

#[test]
fn bad_inputs_give_their_exit_status_and_error_lines() {
    let work = Path::new(env!("CARGO_TARGET_TMPDIR")).join("bad-inputs");
    fs::create_dir_all(&work).expect("a writable target folder");
    let file = |name: &str, bytes: &[u8]| {
        let path = work.join(name);
        fs::write(&path, bytes).expect("a writable target folder");
        path.display().to_string()
    };
    let nul = file("nul.rs", b"struct A;\0");
    let latin1 = file("latin1.rs", b"// caf\xe9\nstruct A;");
    let empty = file("empty.rs", b"");
    let unlexable = file(
        "unlexable.rs",
        b"#[derive(Zero)]\nstruct A(f64);\nconst S: &str = \"open;\n",
    );
    let missing = work.join("missing.rs").display().to_string();
    let folder = work.display().to_string();
    let refused = "tools/zorv-expand/tests/fixtures/refused.rs";
    let cases = [
        BadInput {
            name: "a missing file",
            arguments: vec![missing.clone()],
            input: b"",
            status: 2,
            err: format!("error: cannot read {missing}: no such file\n"),
            out: None,
        },
        BadInput {
            name: "a directory",
            arguments: vec![folder.clone()],
            input: b"",
            status: 2,
            err: format!("error: cannot read {folder}: it is a directory\n"),
            out: None,
        },
        BadInput {
            name: "a file with a NUL byte",
            arguments: vec![nul.clone()],
            input: b"",
            status: 2,
            err: format!("error: {nul} is not a text file: it holds a NUL byte\n"),
            out: None,
        },
        BadInput {
            name: "a file that is not UTF-8",
            arguments: vec![latin1.clone()],
            input: b"",
            status: 2,
            err: format!("error: {latin1} is not a text file: it is not UTF-8\n"),
            out: None,
        },
        BadInput {
            name: "an empty file",
            arguments: vec![empty.clone()],
            input: b"",
            status: 2,
            err: format!("error: {empty} is empty\n"),
            out: None,
        },
        BadInput {
            name: "an empty standard input",
            arguments: vec![],
            input: b"",
            status: 2,
            err: "error: <stdin> is empty\n".into(),
            out: None,
        },
        BadInput {
            name: "a file that does not lex",
            arguments: vec![unlexable.clone()],
            input: b"",
            status: 2,
            err: format!("error: {unlexable}:3:17: unterminated string literal\n"),
            out: None,
        },
        BadInput {
            name: "an unknown option",
            arguments: vec!["--expand".into()],
            input: b"",
            status: 2,
            err: "error: unknown option `--expand` (see zorv-expand --help)\n".into(),
            out: None,
        },
        BadInput {
            name: "a file with no derives",
            arguments: vec!["-".into()],
            input: b"fn main() {}\n",
            status: 0,
            err: "note: <stdin>: no struct, enum or union derives one of zorv-derive's derives\n"
                .into(),
            out: None,
        },
        BadInput {
            name: "refused types",
            arguments: vec![
                "--no-rustfmt".into(),
                "--features".into(),
                "units".into(),
                refused.into(),
            ],
            input: b"",
            status: 1,
            err: [
                "10:6: derive(Zero): This trait can only be derived for newtypes",
                "16:8: derive(Zero): zorv-derive doesn't know how to handle newtypes with named fields yet. \
                 Please use a tuple-style newtype, or submit a PR!",
                "21:6: `FromPrimitive` can be applied only to unitary enums and newtypes, \
                 Shape::Circle is either struct or tuple",
                "28:8: derive(Unsigned): #[zorv_traits] attribute value must be a str",
                "32:8: derive(Zero): `\"not an identifier\"` is not a valid identifier",
                "35:20: expected `where` or `;` after the tuple fields, found `const`",
                "38:1: expected `struct`, `enum` or `union`, found `crate`",
            ]
            .iter()
            .map(|line| format!("error: {refused}:{line}\n"))
            .collect::<String>()
                + &format!(
                    "warning: {refused}:41:8: Generic has generic parameters; the derives write \
                     `impl ... for Generic` without them, which does not compile\n"
                ),
            out: Some("refused.txt"),
        },
    ];
    let mut failures = String::new();
    for case in &cases {
        let arguments: Vec<&str> = case.arguments.iter().map(String::as_str).collect();
        let output = viewer(&arguments, case.input, None);
        let err = text(&output.stderr);
        if output.status.code() != Some(case.status) || err != case.err {
            failures += &format!(
                "{}: exit status {:?} and errors\n{err}instead of {} and\n{}\n",
                case.name,
                output.status.code(),
                case.status,
                case.err
            );
        }
        match case.out {
            Some(golden) => assert_golden(golden, &text(&output.stdout)),
            None => assert_eq!(text(&output.stdout), "", "{}", case.name),
        }
    }
    assert!(failures.is_empty(), "{failures}");
}
