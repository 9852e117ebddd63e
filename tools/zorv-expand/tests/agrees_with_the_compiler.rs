//! The viewer shows what the compiler expands under cfg. Each row is a
//! program of one crate, built with a set of features and `--cfg` options;
//! the derives' output in the compiler's own expansion of it
//! (`-Zunpretty=expanded`, which `RUSTC_BOOTSTRAP=1` lets a stable toolchain
//! print) must be the viewer's for the same crate and options, compared
//! without white space, which is layout only, and in any order: the viewer
//! shows a type's derives in source order, where the compiler puts the
//! output of a later `#[derive]` attribute first. A row with a predicate
//! that the compiler rejects must get the viewer's error on the same line.
//! The programs are only expanded, never type-checked, so they hold no
//! code of their own that an impl could be mistaken for.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};

#[path = "support/viewer.rs"]
mod support;

use support::{checkout, viewer};

struct Row {
    name: &'static str,
    source: &'static str,
    /// Cargo's feature options: `--features` and `--no-default-features`.
    features: &'static [&'static str],
    no_default_features: bool,
    /// The compiler's `--cfg` options.
    cfgs: &'static [&'static str],
    /// The line of a malformed predicate, which both reject.
    rejected_at: Option<usize>,
}

const ROWS: &[Row] = &[
    Row {
        name: "variants",
        source: "use zorv_derive::{FromPrimitive, ToPrimitive};\n\
                 #[derive(FromPrimitive, ToPrimitive)]\n\
                 enum Computed { A = 1, #[cfg(any())] Hidden = 99, B, #[cfg(feature = \"std\")] C }\n\
                 #[derive(FromPrimitive)]\n\
                 enum Shape { Dot, #[cfg(not(unix))] Circle(f64), #[cfg_attr(unix, cfg(windows))] Square(f64) }\n",
        features: &[],
        no_default_features: false,
        cfgs: &[],
        rejected_at: None,
    },
    Row {
        name: "items_and_fields",
        source: "use zorv_derive::{One, Unsigned, Zero};\n\
                 #[cfg(feature = \"never\")] #[derive(Zero)] struct Never(f64);\n\
                 #[cfg(feature = \"std\")] #[derive(Zero)] struct WithStd(f64);\n\
                 #[cfg(not(feature = \"std\"))] #[derive(One)] struct WithoutStd(f64);\n\
                 #[derive(Zero, One)] struct Pair(#[cfg(any())] u8, f64);\n\
                 #[derive(Unsigned)] struct Named { #[cfg(feature = \"units\")] meters: f64, count: u32 }\n\
                 #[derive(Unsigned)] union Bits { #[cfg(windows)] wide: u64, narrow: u8 }\n\
                 #[derive(Zero)] struct Params<#[cfg(any())] T>(f64);\n\
                 #[cfg(feature = \"never\")] mod gone { #[derive(zorv_derive::Zero)] struct Inner(f64); }\n",
        features: &["units"],
        no_default_features: false,
        cfgs: &[],
        rejected_at: None,
    },
    Row {
        name: "without_defaults",
        source: "use zorv_derive::{One, Zero};\n\
                 #[cfg(feature = \"std\")] #[derive(Zero)] struct WithStd(f64);\n\
                 #[cfg(not(feature = \"std\"))] #[derive(One)] struct WithoutStd(f64);\n",
        features: &[],
        no_default_features: true,
        cfgs: &[],
        rejected_at: None,
    },
    Row {
        name: "nested_cfg_attr",
        source: "use zorv_derive::{Float, One, Signed, Zero};\n\
                 #[cfg_attr(feature = \"units\", cfg_attr(all(unix, debug_assertions), derive(Zero)), derive(One))]\n\
                 #[cfg_attr(feature = \"extra\", cfg_attr(not(unix), derive(Float)), derive(Signed))]\n\
                 struct Meters(f64);\n",
        features: &["extra"],
        no_default_features: false,
        cfgs: &[],
        rejected_at: None,
    },
    Row {
        name: "trait_crate_path",
        source: "use zorv_derive::{ToPrimitive, Zero};\n\
                 use zorv_traits as num;\n\
                 #[derive(Zero)]\n\
                 #[cfg_attr(feature = \"std\", zorv_traits = \"num\")]\n\
                 struct Chosen(f64);\n\
                 #[derive(ToPrimitive)]\n\
                 #[cfg_attr(feature = \"never\", zorv_traits = \"num\")]\n\
                 #[cfg_attr(all(), cfg_attr(unix, zorv_traits = \"num\"))]\n\
                 enum Nested { A, B }\n",
        features: &[],
        no_default_features: false,
        cfgs: &[],
        rejected_at: None,
    },
    Row {
        name: "trait_crate_path_without_defaults",
        source: "use zorv_derive::Zero;\n\
                 use zorv_traits as num;\n\
                 #[derive(Zero)]\n\
                 #[cfg_attr(feature = \"std\", zorv_traits = \"num\")]\n\
                 struct Chosen(f64);\n",
        features: &[],
        no_default_features: true,
        cfgs: &[],
        rejected_at: None,
    },
    Row {
        name: "cfg_options",
        source: "use zorv_derive::{FromPrimitive, Zero, ZorvOps};\n\
                 #[cfg(zorv_test)] #[derive(Zero, ZorvOps)] struct Tested(f64);\n\
                 #[cfg(not(zorv_test))] #[derive(Zero)] struct Untested(f64);\n\
                 #[derive(FromPrimitive)]\n\
                 enum Mode { #[cfg(mode = \"fast\")] Fast, #[cfg(mode = \"slow\")] Slow, Always }\n\
                 #[cfg(all(target_os = \"linux\", target_pointer_width = \"64\"))] #[derive(Zero)] struct L64(f64);\n\
                 #[cfg(not(all(target_os = \"linux\", target_pointer_width = \"64\")))] #[derive(Zero)] struct O(f64);\n",
        features: &[],
        no_default_features: false,
        cfgs: &["zorv_test", "mode=\"fast\""],
        rejected_at: None,
    },
    Row {
        name: "renamed",
        source: "use zorv_derive::{Zero as Nothing};\n\
                 use zorv_derive::One as Uno;\n\
                 use zorv_derive as zd;\n\
                 #[derive(Nothing, Uno)] struct A(f64);\n\
                 #[derive(zd::Zero, ::zorv_derive::One)] struct B(f64);\n\
                 #[derive(r#Unsigned)] struct C;\n\
                 use zorv_derive::Unsigned;\n",
        features: &[],
        no_default_features: false,
        cfgs: &[],
        rejected_at: None,
    },
    Row {
        name: "malformed",
        source: "use zorv_derive::Zero;\n\
                 #[derive(Zero)]\n\
                 enum E { #[cfg(feature = 1)] A }\n",
        features: &[],
        no_default_features: false,
        cfgs: &[],
        rejected_at: Some(3),
    },
];

/// Writes the crate of every row's program.
fn write_crate() -> PathBuf {
    let root = checkout();
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("cfg-agreement");
    let manifest = format!(
        "[package]\nname = \"cfg-agreement\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\nzorv-derive = {{ path = {derive:?} }}\nzorv-traits = {{ path = {traits:?} }}\n\n\
         [features]\ndefault = [\"std\"]\nstd = []\nunits = []\nextra = [\"units\"]\nnever = []\n\n\
         [lints.rust]\nunexpected_cfgs = \"allow\"\n\n[workspace]\n",
        derive = root.display().to_string(),
        traits = root.join("traits").display().to_string(),
    );
    write_file(&dir.join("Cargo.toml"), &manifest);
    for row in ROWS {
        let source = format!("{}\nfn main() {{}}\n", row.source);
        write_file(
            &dir.join("src/bin").join(format!("{}.rs", row.name)),
            &source,
        );
    }
    dir
}

fn write_file(path: &Path, contents: &str) {
    fs::create_dir_all(path.parent().expect("a file in a folder"))
        .expect("a writable target folder");
    // Unchanged files keep their times, so cargo does not rebuild them.
    if fs::read_to_string(path).ok().as_deref() != Some(contents) {
        fs::write(path, contents).expect("a writable target folder");
    }
}

fn feature_arguments(row: &Row) -> Vec<String> {
    let mut arguments = Vec::new();
    if !row.features.is_empty() {
        arguments.push("--features".to_owned());
        arguments.push(row.features.join(","));
    }
    if row.no_default_features {
        arguments.push("--no-default-features".to_owned());
    }
    arguments
}

/// The compiler's expansion of the row's program.
fn compiler_expansion(dir: &Path, row: &Row) -> Output {
    let cargo = option_env!("CARGO").unwrap_or("cargo");
    let mut command = Command::new(cargo);
    command
        .current_dir(dir)
        .args([
            "rustc",
            "--offline",
            "--quiet",
            "--profile=check",
            "--bin",
            row.name,
        ])
        .args(feature_arguments(row))
        .arg("--target-dir")
        .arg(Path::new(env!("CARGO_TARGET_TMPDIR")).join("generated-crates"))
        .env_remove("CARGO_TARGET_DIR")
        .env("RUSTC_BOOTSTRAP", "1")
        .args(["--", "-Zunpretty=expanded"]);
    for cfg in row.cfgs {
        command.args(["--cfg", cfg]);
    }
    command.output().expect("cargo runs")
}

/// The viewer's view of the row's crate, as `zorv-expand --crate` prints it.
fn viewer_output(dir: &Path, row: &Row) -> Output {
    let mut command = viewer();
    command
        .args(["--crate", "--no-rustfmt"])
        .arg(dir)
        .args(feature_arguments(row));
    for cfg in row.cfgs {
        command.args(["--cfg", cfg]);
    }
    command.output().expect("the viewer runs")
}

/// The items of an expansion that the derives generated: those at the
/// start of a line that are the wrapper of an impl or an impl.
fn derived_items(expanded: &str) -> Vec<String> {
    let mut items: Vec<Vec<&str>> = Vec::new();
    for line in expanded.lines() {
        let starts_item = !line.is_empty()
            && !line.starts_with(char::is_whitespace)
            && !line.starts_with('}')
            && !line.starts_with(')');
        let after_attribute = items
            .last()
            .and_then(|item| item.last())
            .is_some_and(|last| last.starts_with("#["));
        if starts_item && !after_attribute {
            items.push(vec![line]);
        } else if let Some(item) = items.last_mut() {
            item.push(line);
        }
    }
    items
        .into_iter()
        .map(|item| item.join("\n"))
        .filter(|item| {
            item.starts_with("#[allow(non_upper_case_globals, unused_qualifications)]")
                || item.starts_with("impl ")
        })
        .collect()
}

/// The viewer's section of the program `file`: from its heading to the next.
fn viewer_section<'a>(out: &'a str, file: &str) -> &'a str {
    let heading = format!("// === {file} (");
    let Some(start) = out.find(&heading) else {
        return "";
    };
    let rest = &out[start..];
    let rest = &rest[rest.find('\n').map_or(rest.len(), |end| end + 1)..];
    let end = rest.find("\n// === ").map_or(rest.len(), |end| end + 1);
    &rest[..end]
}

fn without_space(code: &str) -> String {
    code.chars().filter(|c| !c.is_whitespace()).collect()
}

/// Where two texts part, with some text around it from each.
fn first_difference(compiler: &str, viewer: &str) -> String {
    let compiler: Vec<char> = compiler.chars().collect();
    let viewer: Vec<char> = viewer.chars().collect();
    let at = compiler
        .iter()
        .zip(&viewer)
        .position(|(a, b)| a != b)
        .unwrap_or(compiler.len().min(viewer.len()));
    let around = |text: &[char]| -> String {
        text[at.saturating_sub(60).min(text.len())..(at + 60).min(text.len())]
            .iter()
            .collect()
    };
    format!(
        "the compiler: ...{}...\nthe viewer:   ...{}...",
        around(&compiler),
        around(&viewer)
    )
}

#[test]
fn the_viewer_shows_what_the_compiler_expands_under_cfg() {
    let dir = write_crate();
    let mut failures = String::new();
    let mut compared = 0;
    for row in ROWS {
        let file = format!("src/bin/{}.rs", row.name);
        let shown = dir.join(&file).display().to_string();
        let compiler = compiler_expansion(&dir, row);
        let viewer = viewer_output(&dir, row);
        let viewer_err = String::from_utf8_lossy(&viewer.stderr).into_owned();
        let compiler_err = String::from_utf8_lossy(&compiler.stderr).into_owned();
        if let Some(line) = row.rejected_at {
            let compiler_line = format!("{file}:{line}:");
            let viewer_line = format!("error: {shown}:{line}:");
            if compiler.status.success() || !compiler_err.contains(&compiler_line) {
                failures += &format!(
                    "{}: the compiler does not reject line {line}:\n{compiler_err}\n",
                    row.name
                );
            }
            if viewer.status.code() != Some(1) || !viewer_err.contains(&viewer_line) {
                failures += &format!(
                    "{}: the viewer does not reject line {line}:\n{viewer_err}\n",
                    row.name
                );
            }
            continue;
        }
        if !compiler.status.success() {
            failures += &format!("{}: the compiler failed:\n{compiler_err}\n", row.name);
            continue;
        }
        if viewer_err
            .lines()
            .any(|line| line.contains(&shown) && !line.starts_with("note"))
        {
            failures += &format!("{}: the viewer complains:\n{viewer_err}\n", row.name);
        }
        let expanded = String::from_utf8(compiler.stdout).expect("the compiler prints UTF-8");
        let out = String::from_utf8(viewer.stdout).expect("the viewer prints UTF-8");
        let mut compiler_items = derived_items(&expanded);
        let mut viewer_items = derived_items(viewer_section(&out, &shown));
        compared += compiler_items.len();
        for items in [&mut compiler_items, &mut viewer_items] {
            for item in items.iter_mut() {
                *item = without_space(item);
            }
            items.sort();
        }
        if compiler_items != viewer_items {
            failures += &format!(
                "{}: the viewer shows other code than the compiler expands ({} items against {})\n{}\n",
                row.name,
                viewer_items.len(),
                compiler_items.len(),
                first_difference(&compiler_items.join("\n"), &viewer_items.join("\n"))
            );
        }
    }
    assert!(failures.is_empty(), "{failures}");
    assert!(compared >= 20, "only {compared} derived items compared");
}
