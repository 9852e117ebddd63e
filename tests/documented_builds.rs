//! What the docs say about building a user's crate, checked by building
//! one: the example of a renamed trait crate runs with its manifest, and
//! without its attribute fails as the docs say; the compiler's messages
//! that the docs quote, for a trait left out of scope and for a generic
//! type, are what it prints. The examples and quotes are read from
//! `README.md` and `docs/crate.md` themselves. The crates are generated like
//! the other tests' ones, whose build of the derives they share.

use std::path::Path;
use std::process::Output;

#[path = "support/generated_crate.rs"]
mod generated_crate;
#[path = "support/json.rs"]
mod json;

use json::Json;

/// The documents, each with the heading of its section on the trait
/// crate's name, of its quick start, of its quoted errors for a trait out
/// of scope and of those for a generic type.
const DOCUMENTS: [Document; 2] = [
    Document {
        path: "README.md",
        renaming: "## Naming the trait crate",
        quick_start: "## Quick start",
        trait_out_of_scope: "### Import the traits, not rustc's suggestion",
        generic_type: "### Generic types",
    },
    Document {
        path: "docs/crate.md",
        renaming: "# Reaching the trait crate",
        quick_start: "# Quick start",
        trait_out_of_scope: "## Import the traits, not rustc's suggestion",
        generic_type: "# Limits",
    },
];

struct Document {
    path: &'static str,
    renaming: &'static str,
    quick_start: &'static str,
    trait_out_of_scope: &'static str,
    generic_type: &'static str,
}

impl Document {
    fn text(&self) -> String {
        let path = Path::new(env!("CARGO_MANIFEST_DIR")).join(self.path);
        std::fs::read_to_string(&path).unwrap_or_else(|error| panic!("{}: {error}", path.display()))
    }

    /// The code blocks of the section under `heading`, up to the next
    /// heading of its level or above: each block's info string and contents.
    fn blocks(&self, heading: &str) -> Vec<(String, String)> {
        let text = self.text();
        let level = heading.len() - heading.trim_start_matches('#').len();
        let mut lines = text.lines().skip_while(|line| *line != heading).skip(1);
        let mut blocks = Vec::new();
        while let Some(line) = lines.next() {
            if let Some(info) = line.strip_prefix("```") {
                let contents: Vec<&str> =
                    lines.by_ref().take_while(|line| *line != "```").collect();
                blocks.push((info.to_owned(), contents.join("\n") + "\n"));
            } else if line.starts_with('#')
                && line.len() - line.trim_start_matches('#').len() <= level
            {
                break;
            }
        }
        assert!(!blocks.is_empty(), "{}: no code under {heading}", self.path);
        blocks
    }

    /// The contents of the first code block fenced as `info` in the section
    /// under `heading`, after its first block fenced as `after`, if given.
    fn block(&self, heading: &str, info: &str, after: Option<&str>) -> String {
        let blocks = self.blocks(heading);
        let start = after.map_or(0, |after| {
            blocks
                .iter()
                .position(|(block_info, _)| block_info == after)
                .map_or(blocks.len(), |at| at + 1)
        });
        blocks[start..]
            .iter()
            .find(|(block_info, _)| block_info == info)
            .map(|(_, contents)| contents.clone())
            .unwrap_or_else(|| panic!("{}: no ```{info} block under {heading}", self.path))
    }
}

struct CompilerError {
    /// The target the error is in.
    target: String,
    code: Option<String>,
    message: String,
    rendered: String,
    /// The source text that its primary span covers.
    primary_text: String,
}

/// The errors in cargo's JSON messages.
fn compiler_errors(output: &Output) -> Vec<CompilerError> {
    let mut errors = Vec::new();
    for error in json::cargo_errors(&output.stdout) {
        let diagnostic = &error.diagnostic;
        let text =
            |value: Option<&Json>| value.and_then(Json::as_str).unwrap_or_default().to_owned();
        let primary = error.primary_span();
        let primary_text = primary
            .and_then(|span| {
                let line = span.get("text")?.as_array()?.first()?;
                let start = usize::try_from(line.get("highlight_start")?.as_u64()?).ok()?;
                let end = usize::try_from(line.get("highlight_end")?.as_u64()?).ok()?;
                line.get("text")?
                    .as_str()?
                    .get(start - 1..end - 1)
                    .map(str::to_owned)
            })
            .unwrap_or_default();
        errors.push(CompilerError {
            target: error.target.clone(),
            code: diagnostic
                .get("code")
                .and_then(|code| code.get("code"))
                .and_then(Json::as_str)
                .map(str::to_owned),
            message: text(diagnostic.get("message")),
            rendered: text(diagnostic.get("rendered")),
            primary_text,
        });
    }
    errors
}

/// Whether the compiler's `rendered` output shows every line of `quote`, in
/// its order, leaving white space at the ends of lines (the width of the
/// gutter) and empty lines aside. A `...` line of `quote` stands for lines
/// it leaves out.
fn shows(rendered: &str, quote: &str) -> bool {
    let mut shown = rendered.lines().map(str::trim);
    quote
        .lines()
        .map(str::trim)
        .filter(|line| !line.is_empty() && *line != "...")
        .all(|quoted| shown.any(|line| line == quoted))
}

/// Fails with the documents' quote and what the compiler said, unless one of
/// `errors` shows `quote`.
fn assert_quoted(errors: &[&CompilerError], quote: &str, what: &str) {
    let rendered: String = errors.iter().map(|error| error.rendered.as_str()).collect();
    assert!(
        errors.iter().any(|error| shows(&error.rendered, quote)) || shows(&rendered, quote),
        "{what}: the compiler does not say what the docs quote:\n{quote}\nIt says:\n{rendered}"
    );
}

fn assert_succeeded(output: &Output, what: &str) {
    assert!(
        output.status.success(),
        "{what} failed:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
}

/// The manifest's dependencies of the documents' example, with the paths of
/// this checkout.
fn with_checkout_paths(dependencies: &str) -> String {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    dependencies
        .replace(
            "\"path/to/zorv-derive/traits\"",
            &format!("{:?}", root.join("traits").display().to_string()),
        )
        .replace(
            "\"path/to/zorv-derive\"",
            &format!("{:?}", root.display().to_string()),
        )
}

#[test]
fn renamed_trait_crate_runs_with_the_attribute_and_fails_at_each_derive_without_it() {
    let [readme, crate_docs] = &DOCUMENTS;
    let manifest = readme.block(readme.renaming, "toml", None);
    let program = readme.block(readme.renaming, "rust,ignore", Some("toml"));
    assert_eq!(
        (&manifest, &program),
        (
            &crate_docs.block(crate_docs.renaming, "toml", None),
            &crate_docs.block(crate_docs.renaming, "rust,ignore", Some("toml"))
        ),
        "README.md and docs/crate.md show different examples of a renamed trait crate"
    );
    assert!(
        manifest.contains("package = \"zorv-traits\""),
        "the example does not rename the dependency:\n{manifest}"
    );
    let attribute = "#[zorv_traits = \"numbers\"]\n";
    assert!(
        program.contains(attribute),
        "the example has no {attribute}"
    );
    let forgotten = program.replace(attribute, "");

    let dir = generated_crate::write_with_dependencies(
        "renamed-trait-crate",
        &with_checkout_paths(&manifest),
        &[
            ("src/main.rs", &forgotten),
            ("src/bin/with_attribute.rs", &program),
        ],
    );
    let run = generated_crate::cargo(&dir, &["run", "--quiet", "--bin", "with_attribute"]);
    assert_succeeded(&run, "the example of a renamed trait crate");

    let check = generated_crate::cargo(
        &dir,
        &[
            "check",
            "--quiet",
            "--bin",
            "renamed-trait-crate",
            "--message-format=json",
        ],
    );
    let errors = compiler_errors(&check);
    let found: Vec<(Option<&str>, &str, &str)> = errors
        .iter()
        .map(|error| {
            (
                error.code.as_deref(),
                error.message.as_str(),
                error.primary_text.as_str(),
            )
        })
        .collect();
    let expected: Vec<(Option<&str>, &str, &str)> = ["FromPrimitive", "ToPrimitive"]
        .into_iter()
        .map(|derive| (Some("E0463"), "can't find crate for `zorv_traits`", derive))
        .collect();
    assert_eq!(found, expected, "without the attribute");
    for document in &DOCUMENTS {
        let quote = document.block(document.renaming, "text", None);
        assert_quoted(&errors.iter().collect::<Vec<_>>(), &quote, document.path);
    }
}

#[test]
fn trait_out_of_scope_and_generic_type_get_the_errors_the_docs_quote() {
    let import = "use zorv_traits::prelude::*;\n";
    let mut files = Vec::new();
    for (index, document) in DOCUMENTS.iter().enumerate() {
        let quick_start = document.block(document.quick_start, "rust", None);
        assert!(
            quick_start.contains(import),
            "{}: the quick start has no {import}",
            document.path
        );
        let without_import = quick_start.replace(import, "");
        let suggested = quick_start.replace(import, "use crate::_::_zorv_traits::Zero;\n");
        files.push((format!("src/bin/out_of_scope_{index}.rs"), without_import));
        files.push((format!("src/bin/suggested_{index}.rs"), suggested));
    }
    // The crate docs' block is a doctest's body, the README's a `main.rs`.
    let generic = DOCUMENTS[0].block(DOCUMENTS[0].generic_type, "rust,compile_fail", None);
    assert_eq!(
        DOCUMENTS[1].block(DOCUMENTS[1].generic_type, "rust,compile_fail", None)
            + "\nfn main() {}\n",
        generic,
        "README.md and docs/crate.md show different generic types"
    );
    files.push(("src/main.rs".to_owned(), generic));
    let files: Vec<(&str, &str)> = files
        .iter()
        .map(|(path, text)| (path.as_str(), text.as_str()))
        .collect();
    let dir = generated_crate::write("documented-errors", &files);
    let check = generated_crate::cargo(
        &dir,
        &[
            "check",
            "--quiet",
            "--bins",
            "--keep-going",
            "--message-format=json",
        ],
    );
    let errors = compiler_errors(&check);
    let of = |target: &str| -> Vec<&CompilerError> {
        errors
            .iter()
            .filter(|error| error.target == target)
            .collect()
    };

    for (index, document) in DOCUMENTS.iter().enumerate() {
        let what = format!("{}, without the trait's import", document.path);
        let out_of_scope = of(&format!("out_of_scope_{index}"));
        assert!(
            !out_of_scope.is_empty()
                && out_of_scope
                    .iter()
                    .all(|error| error.code.as_deref() == Some("E0599")),
            "{what}: expected only E0599"
        );
        assert_quoted(
            &out_of_scope,
            &document.block(document.trait_out_of_scope, "text", None),
            &what,
        );
        assert!(
            of(&format!("suggested_{index}"))
                .iter()
                .any(|error| error.message == "expected identifier, found reserved identifier `_`"),
            "{}: rustc's suggestion compiles",
            document.path
        );
        assert_quoted(
            &of("documented-errors"),
            &document.block(document.generic_type, "text", None),
            &format!("{}, a generic type", document.path),
        );
    }
}
