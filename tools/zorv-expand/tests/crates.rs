//! The viewer on a whole crate, through `--crate` and as `cargo
//! zorv-expand`: the fixture `tests/fixtures/modules` has module files in
//! every place the compiler looks for them (`name.rs`, `name/mod.rs`,
//! nested, `#[path]`, inside an inline module, under cfg) and a module whose
//! file is missing. And the one line a bare `zorv-expand` writes on a
//! terminal.

use std::env;
use std::fs;
use std::path::Path;
use std::process::{Command, Output};

#[path = "support/viewer.rs"]
mod support;

use support::{checkout, output_with_input, text, viewer};

const FIXTURE: &str = "tools/zorv-expand/tests/fixtures/modules";

fn golden() -> String {
    fs::read_to_string(checkout().join("tools/zorv-expand/tests/golden/modules.txt"))
        .expect("a readable golden file")
}

/// The error of the module without a file, its paths starting with `base`.
fn missing_module_error(base: &str) -> String {
    format!(
        "error: {base}src/lib.rs:12:1: file not found for module `missing`: create {base}src/missing.rs or \
         {base}src/missing/mod.rs\n"
    )
}

#[test]
fn a_crate_prints_the_expansions_of_its_files_in_module_order() {
    let output = viewer()
        .args(["--crate", "--no-rustfmt", FIXTURE])
        .output()
        .expect("the viewer runs");
    assert_eq!(
        text(&output.stderr),
        missing_module_error(&format!("{FIXTURE}/"))
    );
    assert_eq!(output.status.code(), Some(1));
    assert_eq!(text(&output.stdout), golden());
}

/// Runs `cargo zorv-expand` in the fixture, with the tool's programs first
/// on the PATH, as an installed tool would be.
fn cargo_zorv_expand(arguments: &[&str]) -> Output {
    let programs = Path::new(env!("CARGO_BIN_EXE_cargo-zorv-expand"))
        .parent()
        .expect("the programs lie in a folder")
        .to_path_buf();
    let mut path = vec![programs];
    path.extend(env::split_paths(&env::var_os("PATH").unwrap_or_default()));
    let cargo = option_env!("CARGO").unwrap_or("cargo");
    Command::new(cargo)
        .arg("zorv-expand")
        .args(arguments)
        .current_dir(checkout().join(FIXTURE))
        .env("PATH", env::join_paths(path).expect("a PATH"))
        .output()
        .expect("cargo runs")
}

#[test]
fn cargo_zorv_expand_views_the_crate_that_cargo_finds() {
    let output = cargo_zorv_expand(&["--no-rustfmt"]);
    assert_eq!(text(&output.stderr), missing_module_error(""));
    assert_eq!(output.status.code(), Some(1));
    // The same files and expansions, their paths as cargo shows them.
    assert_eq!(
        text(&output.stdout),
        golden().replace(&format!("{FIXTURE}/"), "")
    );
}

#[test]
fn cargo_feature_options_decide_which_modules_and_variants_there_are() {
    let output = cargo_zorv_expand(&["--no-rustfmt", "--features", "imperial", "--derive", "Zero"]);
    assert_eq!(text(&output.stderr), "");
    assert_eq!(output.status.code(), Some(0));
    let headings: Vec<String> = text(&output.stdout)
        .lines()
        .filter(|line| line.starts_with("// "))
        .map(str::to_owned)
        .collect();
    assert_eq!(
        headings,
        [
            "// === src/lib.rs (lib zorv_expand_modules)",
            "// Root: derive(Zero)",
            "// === src/units/si.rs (zorv_expand_modules::units::si)",
            "// Meter: derive(Zero) when cfg(feature = \"metric\")",
            "// === src/extra/named.rs (zorv_expand_modules::renamed)",
            "// Named: derive(Zero)",
            "// === src/imperial.rs (zorv_expand_modules::imperial)",
            "// Foot: derive(Zero)",
        ]
    );
    let output = cargo_zorv_expand(&[
        "--no-rustfmt",
        "--no-default-features",
        "--features=imperial",
        "--derive=FromPrimitive",
    ]);
    assert_eq!(text(&output.stderr), "");
    assert!(
        text(&output.stdout).contains(
            "// Round: derive(FromPrimitive); Round::Inch when cfg(feature = \"imperial\")\n"
        ),
        "{}",
        text(&output.stdout)
    );
}

/// Runs the viewer with `input` on its standard input, which is a pipe.
fn viewer_on_a_pipe(input: &[u8]) -> Output {
    output_with_input(viewer().arg("--no-rustfmt"), input)
}

const NOTICE: &str = "zorv-expand: reading Rust source from standard input until Ctrl-D; \
                      to view a file, pass its path: zorv-expand FILE";

// `script` runs the viewer on a pseudo-terminal, which it feeds with its
// own input and then ends, as Ctrl-D would.
#[cfg(target_os = "linux")]
#[test]
fn a_bare_zorv_expand_on_a_terminal_says_what_it_waits_for() {
    let output = output_with_input(
        Command::new("script")
            .args(["--quiet", "--return", "--command"])
            .arg(format!(
                "{} --no-rustfmt",
                env!("CARGO_BIN_EXE_zorv-expand")
            ))
            .arg("/dev/null"),
        b"#[derive(Unsigned)] struct M;\n",
    );
    let terminal = text(&output.stdout);
    assert_eq!(output.status.code(), Some(0), "{terminal}");
    assert!(terminal.contains(&format!("{NOTICE}\r\n")), "{terminal}");
    assert!(terminal.contains("// M: derive(Unsigned)"), "{terminal}");

    let piped = viewer_on_a_pipe(b"#[derive(Unsigned)] struct M;\n");
    assert_eq!(text(&piped.stderr), "");
    assert!(text(&piped.stdout).starts_with("// M: derive(Unsigned)\n"));
}
