//! A proc-macro crate that asks the host how its identifier constructor,
//! `proc_macro::Ident::new`, treats a text, and how the host's `{:?}` quotes
//! a string in the constructor's refusal. `tests/host_identifiers.rs` builds
//! it to compare the core's verdicts with the host's, and
//! `src/syntax/identifier_tables.py` to make the core's tables. Every macro
//! expands to one `const` item that a program prints.

extern crate proc_macro;

use std::fmt::Write as _;
use std::panic;

use proc_macro::{Delimiter, Ident, Span, TokenStream, TokenTree};

/// `verdicts!([0x61, 0x20] [] ...)`, one bracket group of code points per
/// text: `const VERDICTS: &[Option<&str>]`, the host's message for each text
/// it refuses, `None` for each it accepts.
#[proc_macro]
pub fn verdicts(input: TokenStream) -> TokenStream {
    let mut items = String::new();
    for tree in input {
        let TokenTree::Group(group) = tree else {
            panic!("verdicts! takes bracket groups of code points");
        };
        assert_eq!(group.delimiter(), Delimiter::Bracket, "a bracket group");
        let text: String = code_points(group.stream())
            .into_iter()
            .map(|code| char::from_u32(code).expect("a scalar value"))
            .collect();
        match refusal(&text) {
            Some(message) => write!(items, "Some({message:?}),"),
            None => write!(items, "None,"),
        }
        .expect("writing into a String succeeds");
    }
    format!("const VERDICTS: &[Option<&str>] = &[{items}];")
        .parse()
        .expect("valid Rust")
}

/// `roles!(first last ...)`, ranges of code points: `const ROLES: &str`,
/// one line `first last role` (hexadecimal) per run of code points that the
/// host treats alike, where the role is `start` when the host accepts the
/// code point alone, `continue` when only after an `a`, `never` otherwise.
/// Surrogates are left out.
#[proc_macro]
pub fn roles(input: TokenStream) -> TokenStream {
    let bounds = code_points(input);
    let ranges = bounds.chunks_exact(2);
    assert!(
        ranges.remainder().is_empty(),
        "roles! takes pairs of code points"
    );
    let mut runs = Runs::default();
    for range in ranges {
        for character in (range[0]..=range[1]).filter_map(char::from_u32) {
            let alone = refusal(&character.to_string()).is_none();
            let after_a = refusal(&format!("a{character}")).is_none();
            let role = match (alone, after_a) {
                (true, true) => "start",
                (false, true) => "continue",
                (true, false) => "start-only",
                (false, false) => "never",
            };
            runs.push(u32::from(character), role);
        }
    }
    format!("const ROLES: &str = {:?};", runs.finish())
        .parse()
        .expect("valid Rust")
}

/// `debug_escaped!()`: `const DEBUG_ESCAPED: &str`, one line `first last`
/// (hexadecimal) per run of code points that `{:?}` of a string writes as
/// `\u{...}`, found alone and after an `a`.
#[proc_macro]
pub fn debug_escaped(_input: TokenStream) -> TokenStream {
    let mut runs = Runs::default();
    for character in (0..=0x10_FFFF).filter_map(char::from_u32) {
        let hex = format!("\\u{{{:x}}}", u32::from(character));
        let alone = format!("{:?}", character.to_string()) == format!("\"{hex}\"");
        let after_a = format!("{:?}", format!("a{character}")) == format!("\"a{hex}\"");
        assert_eq!(
            alone,
            after_a,
            "U+{:04X} is quoted alike",
            u32::from(character)
        );
        if alone {
            runs.push(u32::from(character), "");
        }
    }
    format!("const DEBUG_ESCAPED: &str = {:?};", runs.finish())
        .parse()
        .expect("valid Rust")
}

/// The host's refusal of `text`, or `None` when it makes an identifier.
/// Outside a macro the host prints a panic's message; inside one it keeps
/// quiet, so the refusals caught here print nothing.
fn refusal(text: &str) -> Option<String> {
    let made = panic::catch_unwind(|| Ident::new(text, Span::call_site()).to_string());
    match made {
        Ok(_) => None,
        Err(payload) => Some(match payload.downcast::<String>() {
            Ok(message) => *message,
            Err(payload) => payload.downcast_ref::<&str>().map_or_else(
                || "a panic without a message".to_owned(),
                |m| (*m).to_owned(),
            ),
        }),
    }
}

fn code_points(stream: TokenStream) -> Vec<u32> {
    stream
        .into_iter()
        .filter_map(|tree| match tree {
            TokenTree::Literal(literal) => {
                let text = literal.to_string();
                let digits = text.strip_prefix("0x").expect("a hexadecimal literal");
                Some(u32::from_str_radix(digits, 16).expect("a code point"))
            }
            _ => None,
        })
        .collect()
}

/// Lines `first last role` of runs of consecutive code points with one role.
#[derive(Default)]
struct Runs {
    text: String,
    current: Option<(u32, u32, &'static str)>,
}

impl Runs {
    fn push(&mut self, code: u32, role: &'static str) {
        match &mut self.current {
            Some((_, last, current)) if *last + 1 == code && *current == role => *last = code,
            _ => {
                self.flush();
                self.current = Some((code, code, role));
            }
        }
    }

    fn finish(mut self) -> String {
        self.flush();
        self.text
    }

    fn flush(&mut self) {
        if let Some((first, last, role)) = self.current.take() {
            let line = format!("{first:x} {last:x} {role}");
            self.text.push_str(line.trim_end());
            self.text.push('\n');
        }
    }
}
