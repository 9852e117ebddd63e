//! Prints what the fixture's derives generate for the types of a file, in
//! the format of `zorv-expand --tokens`: one line per token with its kind,
//! its text or delimiter, its spacing and where its span comes from (a
//! `line:column` of the file for an input token, `@call` for the call
//! site). A refusal prints `error: FILE:LINE:COLUMN: derive(NAME): MESSAGE`
//! to standard error at the type's name, as zorv-expand does (without
//! `derive(NAME): ` when the message begins with the derive's name in
//! backquotes), and the exit status is then 1. So the two outputs are
//! equal exactly when both crates generate the same tokens and refuse the
//! same types with the same messages.
//!
//! The file may hold only struct, enum and union definitions.
//!
//! Outside the compiler proc-macro2 keeps a map of the texts it has lexed:
//! the file's tokens point into the file, and every token that the derives
//! spell points elsewhere (quote! lexes a literal such as the `0` of
//! `self.0` from its own text), where the compiler would give it the call
//! site's span.

#[path = "../expand.rs"]
mod expand;

use std::fmt::Write as _;
use std::panic;
use std::process::ExitCode;

use proc_macro2::{Delimiter, Span, TokenStream, TokenTree};
use syn::parse::{Parse, ParseStream, Parser};
use syn::punctuated::Punctuated;
use syn::{DeriveInput, Path, Token};

type Derive = fn(&DeriveInput) -> TokenStream;

const DERIVES: [(&str, Derive); 10] = [
    ("FromPrimitive", expand::from_primitive),
    ("ToPrimitive", expand::to_primitive),
    ("ZorvOps", expand::zorv_ops),
    ("ZorvCast", expand::zorv_cast),
    ("Zero", expand::zero),
    ("One", expand::one),
    ("Zorv", expand::zorv),
    ("Float", expand::float),
    ("Signed", expand::signed),
    ("Unsigned", expand::unsigned),
];

struct Definitions(Vec<DeriveInput>);

impl Parse for Definitions {
    fn parse(input: ParseStream) -> syn::Result<Self> {
        let mut definitions = Vec::new();
        while !input.is_empty() {
            definitions.push(input.parse()?);
        }
        Ok(Definitions(definitions))
    }
}

/// The derives of ours that the type's `#[derive(...)]` lists name, in
/// their order, by the last segment of each path.
fn derives_of(definition: &DeriveInput) -> syn::Result<Vec<(&'static str, Derive)>> {
    let mut derives = Vec::new();
    for attr in definition
        .attrs
        .iter()
        .filter(|attr| attr.path().is_ident("derive"))
    {
        let paths = attr.parse_args_with(Punctuated::<Path, Token![,]>::parse_terminated)?;
        for path in paths {
            let Some(last) = path.segments.last() else {
                continue;
            };
            if let Some(derive) = DERIVES.iter().find(|(name, _)| last.ident == name) {
                derives.push(*derive);
            }
        }
    }
    Ok(derives)
}

/// Tells the file's tokens from the ones the derives spelled.
struct Positions {
    file: Span,
}

impl Positions {
    fn of(&self, span: Span) -> String {
        match self.file.join(span) {
            Some(_) => {
                let start = span.start();
                format!("@{}:{}", start.line, start.column + 1)
            }
            None => "@call".to_owned(),
        }
    }

    fn dump(&self, tokens: TokenStream, out: &mut String) {
        for token in tokens {
            match token {
                TokenTree::Group(group) => {
                    let delimiter = match group.delimiter() {
                        Delimiter::Parenthesis => "()",
                        Delimiter::Brace => "{}",
                        Delimiter::Bracket => "[]",
                        Delimiter::None => "none",
                    };
                    let _ = writeln!(out, "Open {delimiter} {}", self.of(group.span_open()));
                    self.dump(group.stream(), out);
                    let _ = writeln!(out, "Close {delimiter} {}", self.of(group.span_close()));
                }
                TokenTree::Ident(ident) => {
                    let _ = writeln!(out, "Ident {ident} {}", self.of(ident.span()));
                }
                TokenTree::Punct(punct) => {
                    let spacing = match punct.spacing() {
                        proc_macro2::Spacing::Joint => "joint",
                        proc_macro2::Spacing::Alone => "alone",
                    };
                    let _ = writeln!(
                        out,
                        "Punct {} {spacing} {}",
                        punct.as_char(),
                        self.of(punct.span())
                    );
                }
                TokenTree::Literal(literal) => {
                    let _ = writeln!(out, "Literal {literal} {}", self.of(literal.span()));
                }
            }
        }
    }
}

fn panic_message(payload: &(dyn std::any::Any + Send)) -> String {
    if let Some(message) = payload.downcast_ref::<&str>() {
        (*message).to_owned()
    } else if let Some(message) = payload.downcast_ref::<String>() {
        message.clone()
    } else {
        "the derive panicked".to_owned()
    }
}

fn main() -> ExitCode {
    let arguments: Vec<String> = std::env::args().skip(1).collect();
    let [file] = arguments.as_slice() else {
        eprintln!("usage: dump-expansions FILE");
        return ExitCode::from(2);
    };
    let source = match std::fs::read_to_string(file) {
        Ok(source) => source,
        Err(error) => {
            eprintln!("error: cannot read {file}: {error}");
            return ExitCode::from(2);
        }
    };
    let tokens: TokenStream = match source.parse() {
        Ok(tokens) => tokens,
        Err(error) => {
            eprintln!("error: {file}: {error}");
            return ExitCode::from(2);
        }
    };
    let Some(first) = tokens.clone().into_iter().next() else {
        eprintln!("error: {file} holds no type");
        return ExitCode::from(2);
    };
    let positions = Positions { file: first.span() };
    let definitions = match Definitions::parse.parse2(tokens) {
        Ok(Definitions(definitions)) => definitions,
        Err(error) => {
            eprintln!("error: {file}: {error}");
            return ExitCode::from(2);
        }
    };

    // A refusal is a panic, reported below like zorv-expand reports it.
    panic::set_hook(Box::new(|_| {}));
    let mut out = String::new();
    let mut refused = false;
    for definition in &definitions {
        let derives = match derives_of(definition) {
            Ok(derives) => derives,
            Err(error) => {
                eprintln!("error: {file}: {error}");
                return ExitCode::from(2);
            }
        };
        for (name, derive) in derives {
            match panic::catch_unwind(|| derive(definition)) {
                Ok(expansion) => {
                    if !out.is_empty() {
                        out.push('\n');
                    }
                    let _ = writeln!(out, "// {}: derive({name})", definition.ident);
                    positions.dump(expansion, &mut out);
                }
                Err(payload) => {
                    let start = definition.ident.span().start();
                    // Named by its derive, as zorv-expand names it, unless
                    // the message names the derive itself.
                    let message = panic_message(payload.as_ref());
                    let named = format!("`{name}`");
                    let derive_named = if message.starts_with(&named) {
                        String::new()
                    } else {
                        format!("derive({name}): ")
                    };
                    eprintln!(
                        "error: {file}:{}:{}: {derive_named}{message}",
                        start.line,
                        start.column + 1,
                    );
                    refused = true;
                }
            }
        }
    }
    print!("{out}");
    if refused {
        ExitCode::from(1)
    } else {
        ExitCode::SUCCESS
    }
}
