//! The README's compile errors of a forbidden lint and of a bound that
//! finds a derive where a trait was meant: each `compile_fail` block, built
//! as a crate of its own, fails with the error that the `text` block after
//! it quotes. (A doctest checks only that such a block fails; its fixes run
//! as doctests.)

#[path = "support/generated_crate.rs"]
mod generated_crate;
#[path = "support/json.rs"]
mod json;

use json::Json;

/// The README's sections, each with its `compile_fail` block and its quote.
const SECTIONS: [&str; 2] = [
    "### Forbidden lints",
    "### A derive and a trait of one name",
];

/// The blocks of the section under `heading`, up to the next heading:
/// each block's info string and its lines.
fn blocks(readme: &str, heading: &str) -> Vec<(String, Vec<String>)> {
    let mut lines = readme.lines().skip_while(|line| *line != heading).skip(1);
    let mut blocks = Vec::new();
    while let Some(line) = lines.next() {
        if line.starts_with('#') {
            break;
        }
        if let Some(info) = line.strip_prefix("```") {
            let body = lines
                .by_ref()
                .take_while(|line| *line != "```")
                .map(str::to_owned)
                .collect();
            blocks.push((info.to_owned(), body));
        }
    }
    blocks
}

#[test]
fn the_readmes_quoted_errors_are_what_the_compiler_gives() {
    let readme = include_str!("../README.md");
    let mut failures = String::new();
    for (number, heading) in SECTIONS.iter().enumerate() {
        let blocks = blocks(readme, heading);
        let failing = blocks
            .iter()
            .position(|(info, _)| info.starts_with("rust,compile_fail"))
            .unwrap_or_else(|| panic!("{heading}: no compile_fail block"));
        let (info, program) = &blocks[failing];
        let (_, quote) = blocks
            .get(failing + 1)
            .filter(|(info, _)| info == "text")
            .unwrap_or_else(|| panic!("{heading}: no quote after the compile_fail block"));
        let code = info.rsplit(',').next().expect("an error code");

        let program = program.join("\n") + "\n";
        let name = format!("documented-pitfall-{number}");
        let dir = generated_crate::write(&name, &[("src/main.rs", &program)]);
        let output = generated_crate::cargo(&dir, &["build", "--message-format=json"]);
        let errors = json::cargo_errors(&output.stdout);
        let found = errors.iter().any(|error| {
            let rendered = error
                .diagnostic
                .get("rendered")
                .and_then(Json::as_str)
                .unwrap_or_default();
            let error_code = error
                .diagnostic
                .get("code")
                .and_then(|code| code.get("code"))
                .and_then(Json::as_str);
            error_code == Some(code) && quoted(rendered, quote)
        });
        if !found {
            let rendered: Vec<&str> = errors
                .iter()
                .filter_map(|error| error.diagnostic.get("rendered").and_then(Json::as_str))
                .collect();
            failures += &format!(
                "{heading}: no {code} error that reads as quoted; the compiler gave:\n{}\n",
                rendered.join("\n")
            );
        }
    }
    assert!(failures.is_empty(), "{failures}");
}

/// Whether the lines of `quote` are lines of `rendered`, in order, where a
/// quoted `...` stands for any lines.
fn quoted(rendered: &str, quote: &[String]) -> bool {
    let mut lines = rendered.lines().map(str::trim_end);
    quote
        .iter()
        .filter(|line| line.as_str() != "...")
        .all(|wanted| lines.any(|line| line == wanted.trim_end()))
}
