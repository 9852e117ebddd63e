//! `#[zorv_traits = "..."]` names the trait crate by an identifier, which
//! the core checks where it reads the attribute, before the type's shape:
//! it refuses what the host's `proc_macro::Ident::new` surely refuses, with
//! the host's words, and leaves the rest to the host, whose constructor the
//! bridge still calls. These tests ask the host itself, through a generated
//! proc-macro crate (`support/identifier_oracle.rs`), and compare.

use std::collections::BTreeMap;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::sync::OnceLock;

#[path = "support/generated_crate.rs"]
mod generated_crate;
#[path = "support/json.rs"]
mod json;

use json::Json;

/// One text, as the attribute spells it and as its string decodes.
struct Row {
    literal: &'static str,
    text: &'static str,
    /// The host refuses the text, but only once it has normalised it, or
    /// for code points that the core's Unicode data does not know; the core
    /// lets it through.
    left_to_host: bool,
}

macro_rules! row {
    ($literal:literal) => {
        Row {
            literal: stringify!($literal),
            text: $literal,
            left_to_host: false,
        }
    };
    ($literal:literal, left to the host) => {
        Row {
            literal: stringify!($literal),
            text: $literal,
            left_to_host: true,
        }
    };
}

const ROWS: &[Row] = &[
    // ASCII identifiers and keywords, `_`, the crate of a macro.
    row!("zorv_traits"),
    row!("_zorv_traits"),
    row!("_"),
    row!("self"),
    row!("Self"),
    row!("crate"),
    row!("super"),
    row!("$crate"),
    row!("a1"),
    // Not identifiers.
    row!(""),
    row!("a::b"),
    row!("a b"),
    row!(" a"),
    row!("a "),
    row!("zorv-traits"),
    row!("a.b"),
    row!("1a"),
    row!("r#x"),
    row!("r#self"),
    row!("$x"),
    row!("a$"),
    // Escapes decode before the check, and the message quotes the text.
    row!("\u{61}b"),
    row!("\x61b"),
    row!(r"raw"),
    row!("a\u{20}b"),
    row!("a\tb"),
    row!("a\nb\r"),
    row!("a\"b"),
    row!("a'b"),
    row!("a\\b"),
    row!("a\0"),
    row!("a\u{7f}"),
    row!("a\u{a0}b"),
    row!("a\u{ad}"),
    row!("a\u{feff}b"),
    row!("a\u{2028}"),
    row!("a\u{e000}"),
    row!("a\u{e0001}"),
    // Non-ASCII identifiers, and code points the XID rules leave out.
    row!("Δx"),
    row!("日本"),
    row!("ǅ"),
    row!("℘"),
    row!("a·b"),
    row!("·a"),
    row!("١"),
    row!("a١"),
    row!("a\u{200c}b"),
    row!("a\u{200d}"),
    row!("a・"),
    row!("゛"),
    row!("a゛"),
    row!("ﷺ"),
    row!("🦀"),
    row!("a🦀"),
    // Texts that NFC changes: a letter and a combining accent, a sign that
    // is a letter's twin, a combining mark with nothing to combine with, a
    // twin of a combining mark.
    row!("e\u{301}"),
    row!("\u{212b}"),
    row!("\u{301}a"),
    row!("a\u{340}"),
    row!("\u{340}", left to the host),
    row!("\u{387}a", left to the host),
    // Code points unknown to the core's Unicode data, alone and beside one
    // that decides.
    row!("a\u{378}", left to the host),
    row!("a\u{10ffff}", left to the host),
    row!("a b\u{378}"),
    row!("a b\u{10ffff}"),
];

/// What the host's `Ident::new` makes of every row's text: `None` when it
/// accepts it, its message when it refuses.
fn host_verdicts() -> Vec<Option<String>> {
    let mut texts = String::new();
    for row in ROWS {
        let codes: Vec<String> = row
            .text
            .chars()
            .map(|c| format!("{:#x}", u32::from(c)))
            .collect();
        let _ = write!(texts, "[{}] ", codes.join(", "));
    }
    let main = format!(
        "identifier_oracle::verdicts!({texts});\n\
         fn main() {{\n    for verdict in VERDICTS {{\n        \
         println!(\"{{}}\", verdict.map_or(\"accepted\".to_owned(), |m| format!(\"refused {{m}}\")));\n    }}\n}}\n"
    );
    let output = run_asker("identifier-verdicts", &main);
    let verdicts: Vec<Option<String>> = output
        .lines()
        .map(|line| line.strip_prefix("refused ").map(str::to_owned))
        .collect();
    assert_eq!(verdicts.len(), ROWS.len(), "a verdict per row:\n{output}");
    verdicts
}

/// What the derives say of a unit struct carrying each row's text: the
/// invalid-identifier message when the core refused the text, the shape's
/// message when it let the text through. Keyed by row, then derive.
fn derive_messages() -> BTreeMap<(usize, &'static str), String> {
    let mut main = String::from("use zorv_derive::{FromPrimitive, ToPrimitive};\n");
    let mut lines = BTreeMap::new();
    for (index, row) in ROWS.iter().enumerate() {
        let first = main.lines().count() as u64 + 1;
        lines.insert(first, (index, "FromPrimitive"));
        lines.insert(first + 1, (index, "ToPrimitive"));
        let _ = writeln!(
            main,
            "#[derive(FromPrimitive)]\n#[derive(ToPrimitive)]\n#[zorv_traits = {}]\nstruct Row{index};",
            row.literal
        );
    }
    main.push_str("fn main() {}\n");
    let dir = generated_crate::write("identifier-rows", &[("src/main.rs", &main)]);
    let output = generated_crate::cargo(&dir, &["check", "--quiet", "--message-format=json"]);

    let mut messages = BTreeMap::new();
    for error in json::cargo_errors(&output.stdout) {
        let diagnostic = &error.diagnostic;
        let rendered = diagnostic
            .get("rendered")
            .and_then(Json::as_str)
            .unwrap_or_default();
        let line = error.primary_line();
        let Some(&key) = line.and_then(|line| lines.get(&line)) else {
            panic!("an error outside the derives:\n{rendered}");
        };
        // The host shows a derive's panic as a help beside its own message.
        let panic_message = diagnostic
            .get("children")
            .and_then(Json::as_array)
            .unwrap_or(&[])
            .iter()
            .filter_map(|child| child.get("message").and_then(Json::as_str))
            .find_map(|text| text.strip_prefix("message: "))
            .unwrap_or_else(|| panic!("a derive's error without its message:\n{rendered}"));
        messages.insert(key, panic_message.to_owned());
    }
    messages
}

#[test]
fn the_core_refuses_what_the_host_refuses_in_its_words_before_the_shape() {
    let verdicts = host_verdicts();
    let messages = derive_messages();
    let mut failures = String::new();
    for (index, (row, verdict)) in ROWS.iter().zip(&verdicts).enumerate() {
        for derive in ["FromPrimitive", "ToPrimitive"] {
            let Some(message) = messages.get(&(index, derive)) else {
                let _ = writeln!(failures, "{}: {derive} gave no error", row.literal);
                continue;
            };
            let shape = format!(
                "`{derive}` can be applied only to enums and newtypes, Row{index} is neither"
            );
            let core_refused = *message != shape;
            let problem = match verdict {
                Some(host) if core_refused && message != host => {
                    Some(format!("the core says {message:?}, the host {host:?}"))
                }
                Some(host) if !core_refused && !row.left_to_host => {
                    Some(format!("the core lets it through, the host says {host:?}"))
                }
                Some(_) if core_refused && row.left_to_host => {
                    Some("the core refuses a text it should leave to the host".to_owned())
                }
                None if core_refused => {
                    Some(format!("the host accepts it, the core says {message:?}"))
                }
                None if row.left_to_host => {
                    Some("the host accepts a text meant to be left to it".to_owned())
                }
                _ => None,
            };
            if let Some(problem) = problem {
                let _ = writeln!(failures, "{} ({derive}): {problem}", row.literal);
            }
        }
    }
    assert!(failures.is_empty(), "{failures}");
}

/// The code points of a table of `src/syntax/identifier_tables.h`: the
/// `\xHHHHHHHH` escapes of its string literal, from `name[] =` to the `;`.
fn table_values(header: &str, name: &str) -> Vec<u32> {
    let start = header
        .find(&format!("{name}[] ="))
        .unwrap_or_else(|| panic!("the header defines {name}"));
    let body = &header[start..];
    let body = &body[..body.find(';').expect("an end")];
    body.split("\\x")
        .skip(1)
        .map(|escape| u32::from_str_radix(&escape[..8], 16).expect("eight hexadecimal digits"))
        .collect()
}

/// The runs of `kRoleRuns`, each `(first, last, role)`, but those of the
/// role that the core does not rely on.
fn role_runs(header: &str) -> Vec<(u32, u32, &'static str)> {
    let starts = table_values(header, "kRoleRuns");
    let mut runs = Vec::new();
    for (at, start) in starts.iter().enumerate() {
        let last = starts.get(at + 1).map_or(0x10FFFF, |next| (next >> 2) - 1);
        let role = match start & 3 {
            0 => "start",
            1 => "continue",
            2 => "never",
            _ => continue,
        };
        runs.push((start >> 2, last, role));
    }
    runs
}

/// The runs of `kDebugEscapedBounds`, each `(first, last)`.
fn escaped_runs(header: &str) -> Vec<(u32, u32)> {
    table_values(header, "kDebugEscapedBounds")
        .chunks(2)
        .map(|bounds| (bounds[0], bounds[1] - 1))
        .collect()
}

#[test]
fn the_core_tables_agree_with_the_host_on_every_code_point_they_hold() {
    let header_path = Path::new(env!("CARGO_MANIFEST_DIR")).join("src/syntax/identifier_tables.h");
    let header = fs::read_to_string(header_path).expect("a readable table header");
    let roles = role_runs(&header);
    let escaped = escaped_runs(&header);
    assert!(!roles.is_empty() && !escaped.is_empty(), "tables found");

    let ranges: Vec<String> = roles
        .iter()
        .map(|(first, last, _)| format!("{first:#x} {last:#x}"))
        .collect();
    let main = format!(
        "identifier_oracle::roles!({});\nidentifier_oracle::debug_escaped!();\n\
         fn main() {{\n    print!(\"{{ROLES}}=\\n{{DEBUG_ESCAPED}}\");\n}}\n",
        ranges.join(" ")
    );
    let output = run_asker("identifier-tables", &main);
    let (host_roles, host_escaped) = output.split_once("=\n").expect("two sections");

    let mut host_role_of = BTreeMap::new();
    for line in host_roles.lines() {
        let fields: Vec<&str> = line.split(' ').collect();
        let bound = |field: &str| u32::from_str_radix(field, 16).expect("a hexadecimal bound");
        host_role_of.insert(bound(fields[0]), (bound(fields[1]), fields[2].to_owned()));
    }
    let mut failures = String::new();
    for &(first, last, expected) in &roles {
        // The host's runs over these ranges, from `first` to `last`.
        let mut at = first;
        while at <= last {
            let (&run_first, (run_last, host_role)) = host_role_of
                .range(..=at)
                .next_back()
                .expect("the host judged every code point asked");
            assert!(run_first <= at && at <= *run_last, "U+{at:04X} was asked");
            if host_role != expected {
                let _ = writeln!(
                    failures,
                    "U+{at:04X}..U+{:04X}: the table says {expected}, the host {host_role}",
                    (*run_last).min(last)
                );
            }
            at = run_last.saturating_add(1);
        }
    }
    let host_escaped: Vec<(u32, u32)> = host_escaped
        .lines()
        .map(|line| {
            let (first, last) = line.split_once(' ').expect("two bounds");
            let bound = |field: &str| u32::from_str_radix(field, 16).expect("a hexadecimal bound");
            (bound(first), bound(last))
        })
        .collect();
    if host_escaped != escaped {
        let _ = writeln!(
            failures,
            "the host's `{{:?}}` escapes other code points than the table says"
        );
    }
    assert!(
        failures.is_empty(),
        "{failures}run `python3 src/syntax/identifier_tables.py` to make the tables for this host"
    );
}

/// Builds and runs a program with `main` that uses the oracle crate, and
/// returns what it prints.
fn run_asker(name: &str, main: &str) -> String {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(name);
    let manifest = format!(
        "[package]\nname = {name:?}\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\nidentifier-oracle = {{ path = {oracle:?} }}\n\n[workspace]\n",
        oracle = oracle_crate().display().to_string(),
    );
    write_if_changed(&dir.join("Cargo.toml"), &manifest);
    write_if_changed(&dir.join("src/main.rs"), main);
    let output = generated_crate::cargo(&dir, &["run", "--quiet"]);
    assert!(
        output.status.success(),
        "the program asking the host failed:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
    String::from_utf8(output.stdout).expect("UTF-8 output")
}

/// The proc-macro crate that asks the host, written once for all tests.
fn oracle_crate() -> &'static Path {
    static DIR: OnceLock<PathBuf> = OnceLock::new();
    DIR.get_or_init(|| {
        let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("identifier-oracle");
        write_if_changed(
            &dir.join("Cargo.toml"),
            "[package]\nname = \"identifier-oracle\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\
             publish = false\n\n[lib]\nproc-macro = true\n\n[workspace]\n",
        );
        write_if_changed(
            &dir.join("src/lib.rs"),
            include_str!("support/identifier_oracle.rs"),
        );
        dir
    })
}

fn write_if_changed(path: &Path, contents: &str) {
    fs::create_dir_all(path.parent().expect("a parent folder")).expect("a writable work folder");
    // Unchanged files keep their times, so cargo does not rebuild them.
    if fs::read_to_string(path).ok().as_deref() != Some(contents) {
        fs::write(path, contents).expect("a writable work folder");
    }
}
