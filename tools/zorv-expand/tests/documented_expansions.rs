//! The code that the derives' documentation (`docs/`) shows as generated is
//! what they generate. Such a block is a `rust,ignore` block whose first
//! line is a comment holding the type it was generated for, derive attribute
//! included; the viewer must print the rest of the block for that type. A
//! line starting with `// ...` stands for any number of lines.

use std::fs;
use std::path::PathBuf;

#[path = "support/viewer.rs"]
mod support;

use support::{checkout, output_with_input, viewer};

struct Block {
    line: usize,
    input: String,
    expected: Vec<String>,
}

fn generated_code_blocks(markdown: &str) -> Vec<Block> {
    let mut blocks = Vec::new();
    let mut lines = markdown.lines().enumerate();
    while let Some((_, line)) = lines.next() {
        if line.trim() != "```rust,ignore" {
            continue;
        }
        let body: Vec<(usize, &str)> = lines
            .by_ref()
            .take_while(|(_, l)| l.trim() != "```")
            .collect();
        let Some(((first, header), rest)) = body.split_first() else {
            continue;
        };
        if let Some(input) = header.strip_prefix("// #[derive(") {
            blocks.push(Block {
                line: first + 1,
                input: format!("#[derive({input}"),
                expected: rest.iter().map(|(_, line)| (*line).to_owned()).collect(),
            });
        }
    }
    blocks
}

/// Whether `actual` reads as `expected`, where a `// ...` line of
/// `expected` matches any run of lines.
fn matches(expected: &[String], actual: &[&str]) -> bool {
    match expected.split_first() {
        None => actual.is_empty(),
        Some((line, rest)) if line.trim_start().starts_with("// ...") => {
            (0..=actual.len()).any(|skipped| matches(rest, &actual[skipped..]))
        }
        Some((line, rest)) => actual.first() == Some(&line.as_str()) && matches(rest, &actual[1..]),
    }
}

fn expansion(input: &str) -> String {
    let output = output_with_input(viewer().args(["--no-rustfmt", "-"]), input.as_bytes());
    let mut text = String::from_utf8_lossy(&output.stdout).into_owned();
    text += &String::from_utf8_lossy(&output.stderr);
    text
}

#[test]
fn documented_expansions_are_what_the_derives_generate() {
    let docs = checkout().join("docs");
    let mut files: Vec<PathBuf> = fs::read_dir(&docs)
        .expect("a docs folder")
        .map(|entry| entry.expect("a readable docs folder").path())
        .filter(|path| path.extension().is_some_and(|ext| ext == "md"))
        .collect();
    files.sort();
    let mut failures = String::new();
    for file in &files {
        let markdown = fs::read_to_string(file).expect("a readable doc");
        let blocks = generated_code_blocks(&markdown);
        // Every derive's page shows what the derive generates.
        if blocks.is_empty() && file.file_name().is_some_and(|name| name != "crate.md") {
            failures += &format!("{}: shows no generated code\n", file.display());
        }
        for block in blocks {
            let actual = expansion(&block.input);
            // The viewer heads its output with the type and derive.
            let actual_lines: Vec<&str> = actual.lines().skip(1).collect();
            if !matches(&block.expected, &actual_lines) {
                failures += &format!(
                    "{}:{}: the derive generates, for {}:\n{actual}\n",
                    file.display(),
                    block.line,
                    block.input
                );
            }
        }
    }
    assert!(failures.is_empty(), "{failures}");
}
