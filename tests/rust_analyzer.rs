//! The derives in rust-analyzer's proc-macro server, the one that ships
//! with the toolchain: it loads the same library as rustc and calls the
//! derives through its own implementation of the `proc_macro` bridge. The
//! test lists the derives, expands a table of inputs, and compares each
//! answer token by token (kind, text, spacing, delimiter and span) with
//! what `zorv-expand --tokens` shows for the same file, each refusal's
//! message with the viewer's, and the `compile_error!` of an input that
//! does not parse with the viewer's message at its position.
//!
//! The server runs in rust-analyzer's own span mode, in which a span is an
//! index into a table of ranges and syntax contexts: every input token has
//! a range of its own in the root context, and the call site a context of
//! its own. When the toolchain has no server, or one that speaks another
//! version of the protocol, the test says so and passes.

use std::fmt::Write as _;
use std::fs;
use std::io::{BufRead, BufReader, Write as _};
use std::path::{Path, PathBuf};
use std::process::{Child, ChildStdin, ChildStdout, Command, Stdio};

#[path = "support/json.rs"]
mod json;

use json::Json;

/// The protocol version whose requests and token trees this test speaks.
const API_VERSION: u64 = 6;

/// The syntax context of the input's tokens, the root one of edition 2021,
/// and contexts of the test's own for the three sites.
const ROOT_CONTEXT: u64 = 4_294_967_037;
const CALL_SITE_CONTEXT: u64 = 7;
const MIXED_SITE_CONTEXT: u64 = 8;
const DEF_SITE_CONTEXT: u64 = 9;
/// File 0 in edition 2021.
const FILE_ID: u64 = 2 << 23;

/// The derives in the order of the derive table.
const DERIVES: [&str; 10] = [
    "FromPrimitive",
    "ToPrimitive",
    "ZorvOps",
    "ZorvCast",
    "Zero",
    "One",
    "Zorv",
    "Float",
    "Signed",
    "Unsigned",
];

enum Outcome {
    Expands,
    Refused(&'static str),
    /// A parse failure, whose message's range ends at `end` (line and
    /// column), where the viewer tells only where it starts.
    DoesNotParse {
        end: &'static str,
    },
}

struct Case {
    derive: &'static str,
    item: &'static str,
    outcome: Outcome,
}

const NEWTYPES_ONLY: &str = "This trait can only be derived for newtypes";

const CASES: &[Case] = &[
    Case {
        derive: "Zero",
        item: "struct Meters(f64);",
        outcome: Outcome::Expands,
    },
    Case {
        derive: "Float",
        item: "pub struct Meters(pub f64);",
        outcome: Outcome::Expands,
    },
    Case {
        derive: "FromPrimitive",
        item: "struct Wrapped(core::num::Wrapping<u8>);",
        outcome: Outcome::Expands,
    },
    Case {
        derive: "ZorvOps",
        item: "struct Meters(f64);",
        outcome: Outcome::Expands,
    },
    Case {
        derive: "FromPrimitive",
        item: "#[repr(i8)] enum Sign { Minus = -1 as i8, Zero = 0u8 as i8, Plus = 1 << 4 }",
        outcome: Outcome::Expands,
    },
    Case {
        derive: "ToPrimitive",
        item: "#[repr(i64)] enum Color { Red, Blue = 7 as i64 * 2, Green = 42 }",
        outcome: Outcome::Expands,
    },
    Case {
        derive: "ZorvCast",
        item: "#[zorv_traits = \"numbers\"] struct Meters(f64);",
        outcome: Outcome::Expands,
    },
    Case {
        derive: "Unsigned",
        item: "#[zorv_traits = \"numbers\"] union Bits { a: u8, b: i8 }",
        outcome: Outcome::Expands,
    },
    // A raw name and a generic type, which the viewer warns of but expands.
    Case {
        derive: "One",
        item: "struct r#Meters<T: Copy>(r#T);",
        outcome: Outcome::Expands,
    },
    Case {
        derive: "Zero",
        item: "enum E { A }",
        outcome: Outcome::Refused(NEWTYPES_ONLY),
    },
    Case {
        derive: "ToPrimitive",
        item: "enum Color { Red, Rgb(u8, u8, u8) }",
        outcome: Outcome::Refused(
            "`ToPrimitive` can be applied only to unitary enums and newtypes, Color::Rgb is either struct or tuple",
        ),
    },
    Case {
        derive: "Signed",
        item: "#[zorv_traits = 5] struct Meters(f64);",
        outcome: Outcome::Refused("#[zorv_traits] attribute value must be a str"),
    },
    Case {
        derive: "One",
        item: "enum Color(u8);",
        // The range is the group, so it ends at `)`.
        outcome: Outcome::DoesNotParse { end: "2:14" },
    },
];

#[test]
fn the_derives_expand_in_rust_analyzers_proc_macro_server_as_in_the_viewer() {
    let Some(server) = server() else {
        return;
    };
    let mut server = Server::start(&server);
    let version = server.ask("{\"ApiVersionCheck\":{}}");
    let version = version.get("ApiVersionCheck").and_then(Json::as_u64);
    if version != Some(API_VERSION) {
        let version = version.map_or("unknown".to_owned(), |version| version.to_string());
        println!(
            "skipped: the proc-macro server speaks API version {version}, this test {API_VERSION}"
        );
        return;
    }
    let (library, viewer) = build();
    let library = library.display().to_string();

    let listed = server.ask(&format!(
        "{{\"ListMacros\":{{\"dylib_path\":{}}}}}",
        json_string(&library)
    ));
    let listed: Vec<(String, String)> = listed
        .get("ListMacros")
        .and_then(|answer| answer.get("Ok"))
        .and_then(Json::as_array)
        .unwrap_or_else(|| panic!("the server listed no macros: {}", describe(&listed)))
        .iter()
        .map(|entry| {
            let pair = entry.as_array().expect("a name and a kind");
            (text(&pair[0]), text(&pair[1]))
        })
        .collect();
    let expected: Vec<(String, String)> = DERIVES
        .iter()
        .map(|name| (name.to_string(), "CustomDerive".to_owned()))
        .collect();
    assert_eq!(listed, expected);

    let mode = server.ask("{\"SetConfig\":{\"span_mode\":\"RustAnalyzer\"}}");
    assert_eq!(
        mode.get("SetConfig")
            .and_then(|config| config.get("span_mode"))
            .and_then(Json::as_str),
        Some("RustAnalyzer")
    );

    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("rust-analyzer");
    fs::create_dir_all(&dir).expect("a writable work folder");
    let mut failures = String::new();
    for (number, case) in CASES.iter().enumerate() {
        let file = dir.join(format!("case_{number}.rs"));
        let source = format!("#[derive({})]\n{}\n", case.derive, case.item);
        fs::write(&file, &source).expect("a writable work folder");
        let item_start = source.find('\n').expect("the derive's line") + 1;
        let input = Input::lex(&source, item_start);
        let answer = server.ask(&input.request(&library, case.derive, &dir));
        let viewed = view(&viewer, &file, case.derive);
        if let Err(failure) = compare(case, &input, &answer, &viewed) {
            let _ = writeln!(
                failures,
                "#[derive({})] {}:\n{failure}\n",
                case.derive, case.item
            );
        }
    }
    assert!(failures.is_empty(), "{failures}");
}

/// The server of the toolchain that runs the test, or `None`, said, when
/// there is none.
fn server() -> Option<PathBuf> {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_owned());
    let sysroot = Command::new(&rustc)
        .args(["--print", "sysroot"])
        .output()
        .expect("rustc runs");
    let sysroot = String::from_utf8(sysroot.stdout).expect("a UTF-8 sysroot");
    let server = Path::new(sysroot.trim()).join("libexec/rust-analyzer-proc-macro-srv");
    if server.is_file() {
        Some(server)
    } else {
        println!(
            "skipped: the toolchain has no proc-macro server at {}",
            server.display()
        );
        None
    }
}

/// The proc macro's library, the one that rustc loads, and the viewer,
/// built as the workspace builds them.
fn build() -> (PathBuf, PathBuf) {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let target = Path::new(env!("CARGO_TARGET_TMPDIR"))
        .parent()
        .expect("the target directory holds the tests' folder");
    let cargo = option_env!("CARGO").unwrap_or("cargo");
    let output = Command::new(cargo)
        .current_dir(root)
        .args(["build", "--offline", "--message-format=json"])
        .args(["-p", "zorv-derive", "-p", "zorv-expand"])
        .arg("--target-dir")
        .arg(target)
        .env_remove("CARGO_TARGET_DIR")
        .output()
        .expect("cargo runs");
    assert!(
        output.status.success(),
        "cargo build failed:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
    let mut library = None;
    let mut viewer = None;
    for line in String::from_utf8_lossy(&output.stdout).lines() {
        let Ok(message) = json::parse(line) else {
            continue;
        };
        if message.get("reason").and_then(Json::as_str) != Some("compiler-artifact") {
            continue;
        }
        let target = message.get("target");
        let name = target.and_then(|target| target.get("name")).map(text);
        let kinds: Vec<String> = target
            .and_then(|target| target.get("kind"))
            .and_then(Json::as_array)
            .unwrap_or(&[])
            .iter()
            .map(text)
            .collect();
        match name.as_deref() {
            Some("zorv_derive") if kinds == ["proc-macro"] => {
                let files = message.get("filenames").and_then(Json::as_array);
                library = files.and_then(|files| files.first()).map(text);
            }
            Some("zorv-expand") if kinds == ["bin"] => {
                viewer = message.get("executable").map(text);
            }
            _ => {}
        }
    }
    (
        PathBuf::from(library.expect("cargo built the proc macro")),
        PathBuf::from(viewer.expect("cargo built the viewer")),
    )
}

struct Server {
    child: Child,
    input: Option<ChildStdin>,
    output: BufReader<ChildStdout>,
}

impl Server {
    fn start(path: &Path) -> Server {
        let mut child = Command::new(path)
            .env("RUST_ANALYZER_INTERNALS_DO_NOT_USE", "this is unstable")
            .stdin(Stdio::piped())
            .stdout(Stdio::piped())
            .spawn()
            .expect("the proc-macro server starts");
        let input = child.stdin.take();
        let output = BufReader::new(child.stdout.take().expect("a piped output"));
        Server {
            child,
            input,
            output,
        }
    }

    /// Sends one request, a line of JSON, and reads the answer's line.
    fn ask(&mut self, request: &str) -> Json {
        let input = self.input.as_mut().expect("the server's input is open");
        writeln!(input, "{request}").expect("the server reads its input");
        input.flush().expect("the server reads its input");
        let mut answer = String::new();
        self.output
            .read_line(&mut answer)
            .expect("the server answers");
        assert!(!answer.is_empty(), "the server ended without an answer");
        json::parse(&answer).unwrap_or_else(|error| panic!("bad JSON ({error}): {answer}"))
    }
}

impl Drop for Server {
    fn drop(&mut self) {
        // The server ends when its input closes.
        drop(self.input.take());
        let _ = self.child.wait();
    }
}

#[derive(Clone, Copy, PartialEq)]
enum Delimiter {
    Parenthesis,
    Brace,
    Bracket,
}

impl Delimiter {
    /// The server's number for the delimiter.
    fn code(self) -> u64 {
        match self {
            Delimiter::Parenthesis => 1,
            Delimiter::Brace => 2,
            Delimiter::Bracket => 3,
        }
    }
}

enum Kind {
    Ident,
    Punct {
        joint: bool,
    },
    /// An integer, or a string without escapes, quotes left out.
    Literal {
        string: bool,
        suffix: String,
    },
    Open(Delimiter),
    Close,
}

/// A token of the input, with its text and its byte range in the item.
struct Token {
    kind: Kind,
    text: String,
    start: usize,
    end: usize,
}

/// A derive's input as the test hands it to the server: the item's tokens,
/// each the span of its own index, and the file it stands in, to tell
/// positions as the viewer does.
struct Input {
    tokens: Vec<Token>,
    source: String,
    item_start: usize,
}

impl Input {
    /// Lexes the item, which starts at `item_start` in `source`: the small
    /// part of Rust that the cases are written in.
    fn lex(source: &str, item_start: usize) -> Input {
        let item = &source[item_start..];
        let bytes = item.as_bytes();
        let mut tokens = Vec::new();
        let mut open = Vec::new();
        let mut at = 0;
        while at < bytes.len() {
            let start = at;
            let byte = bytes[at];
            let word = |at: &mut usize| {
                while *at < bytes.len()
                    && (bytes[*at].is_ascii_alphanumeric() || bytes[*at] == b'_')
                {
                    *at += 1;
                }
            };
            let kind = if byte.is_ascii_whitespace() {
                at += 1;
                continue;
            } else if byte.is_ascii_alphabetic() || byte == b'_' {
                if item[at..].starts_with("r#") {
                    at += 2;
                }
                word(&mut at);
                Kind::Ident
            } else if byte.is_ascii_digit() {
                while at < bytes.len() && bytes[at].is_ascii_digit() {
                    at += 1;
                }
                let digits = at;
                word(&mut at);
                Kind::Literal {
                    string: false,
                    suffix: item[digits..at].to_owned(),
                }
            } else if byte == b'"' {
                at += 1;
                while bytes[at] != b'"' {
                    assert_ne!(bytes[at], b'\\', "the cases' strings have no escapes");
                    at += 1;
                }
                at += 1;
                Kind::Literal {
                    string: true,
                    suffix: String::new(),
                }
            } else if let Some(delimiter) = opening(byte) {
                at += 1;
                open.push(delimiter);
                Kind::Open(delimiter)
            } else if let Some(delimiter) = closing(byte) {
                at += 1;
                assert!(open.pop() == Some(delimiter), "the cases' groups nest");
                Kind::Close
            } else {
                at += 1;
                let next = bytes.get(at).copied().unwrap_or(b' ');
                let joint = next.is_ascii_punctuation()
                    && opening(next).is_none()
                    && closing(next).is_none()
                    && !matches!(next, b'"' | b'_' | b'\'');
                Kind::Punct { joint }
            };
            let text = match &kind {
                Kind::Literal { string: true, .. } => item[start + 1..at - 1].to_owned(),
                Kind::Literal { suffix, .. } => item[start..at - suffix.len()].to_owned(),
                _ => item[start..at].to_owned(),
            };
            tokens.push(Token {
                kind,
                text,
                start,
                end: at,
            });
        }
        assert!(open.is_empty(), "the cases' groups close");
        Input {
            tokens,
            source: source.to_owned(),
            item_start,
        }
    }

    /// The span table: an entry per token, then the call, mixed and def
    /// sites.
    fn span_table(&self) -> Vec<u64> {
        let mut table = Vec::new();
        for token in &self.tokens {
            table.extend([
                FILE_ID,
                self.ast_id(),
                token.start as u64,
                token.end as u64,
                ROOT_CONTEXT,
            ]);
        }
        for context in [CALL_SITE_CONTEXT, MIXED_SITE_CONTEXT, DEF_SITE_CONTEXT] {
            table.extend([FILE_ID, self.ast_id(), 0, 0, context]);
        }
        table
    }

    /// The item's AST id: its kind (1 for an enum, 2 for another item),
    /// index 0 and hash 0.
    fn ast_id(&self) -> u64 {
        let is_enum = self.tokens.iter().any(|token| token.text == "enum");
        (if is_enum { 1 } else { 2 }) << 27
    }

    fn call_site(&self) -> u64 {
        self.tokens.len() as u64
    }

    /// The item's tokens as the server's flat tree: the invisible root
    /// group and every group after it numbered breadth first, each with
    /// its children in a run of `token_tree`.
    fn tree(&self) -> String {
        let mut tree = FlatTree::default();
        let call_site = self.call_site();
        // The root: the whole item. A queued group is the index of its open
        // token, or `None` for the root.
        tree.subtree.extend([call_site, call_site, 0, 0, 0]);
        let mut queue = vec![None];
        let mut next = 0;
        while next < queue.len() {
            let group = queue[next];
            let (first, end) = match group {
                None => (0, self.tokens.len()),
                Some(open) => (open + 1, self.partner(open)),
            };
            let first_child = tree.token_tree.len() as u64;
            let mut at = first;
            while at < end {
                let token = &self.tokens[at];
                let span = at as u64;
                match &token.kind {
                    Kind::Ident => {
                        tree.token_tree.push((tree.ident.len() as u64 / 3) << 2 | 3);
                        let (text, raw) = match token.text.strip_prefix("r#") {
                            Some(text) => (tree.text(text), 1),
                            None => (tree.text(&token.text), 0),
                        };
                        tree.ident.extend([span, text, raw]);
                    }
                    Kind::Punct { joint } => {
                        tree.token_tree.push((tree.punct.len() as u64 / 3) << 2 | 2);
                        let character = token.text.chars().next().expect("a punct's character");
                        tree.punct
                            .extend([span, character as u64, u64::from(*joint)]);
                    }
                    Kind::Literal { string, suffix } => {
                        tree.token_tree
                            .push((tree.literal.len() as u64 / 4) << 2 | 1);
                        let text = tree.text(&token.text);
                        let kind = if *string { 5 } else { 3 };
                        let suffix = if suffix.is_empty() {
                            u64::from(u32::MAX)
                        } else {
                            tree.text(suffix)
                        };
                        tree.literal.extend([span, text, kind, suffix]);
                    }
                    Kind::Open(delimiter) => {
                        tree.token_tree.push((tree.subtree.len() as u64 / 5) << 2);
                        let close = self.partner(at);
                        tree.subtree
                            .extend([span, close as u64, delimiter.code(), 0, 0]);
                        queue.push(Some(at));
                        at = close;
                    }
                    Kind::Close => unreachable!("a close token ends its group"),
                }
                at += 1;
            }
            let row = next * 5;
            tree.subtree[row + 3] = first_child;
            tree.subtree[row + 4] = tree.token_tree.len() as u64;
            next += 1;
        }
        tree.to_json()
    }

    /// The index of the close token of the group that opens at `open`.
    fn partner(&self, open: usize) -> usize {
        let mut depth = 0;
        for (index, token) in self.tokens.iter().enumerate().skip(open) {
            match token.kind {
                Kind::Open(_) => depth += 1,
                Kind::Close => {
                    depth -= 1;
                    if depth == 0 {
                        return index;
                    }
                }
                _ => {}
            }
        }
        panic!("the group at token {open} closes")
    }

    fn request(&self, library: &str, derive: &str, dir: &Path) -> String {
        let call_site = self.call_site();
        let table: Vec<String> = self.span_table().iter().map(u64::to_string).collect();
        format!(
            "{{\"ExpandMacro\":{{\"lib\":{lib},\"env\":[[\"CARGO_PKG_NAME\",\"demo\"]],\
             \"current_dir\":{dir},\"macro_body\":{body},\"macro_name\":{name},\
             \"attributes\":null,\"has_global_spans\":{{\"def_site\":{def},\
             \"call_site\":{call_site},\"mixed_site\":{mixed}}},\
             \"span_data_table\":[{table}]}}}}",
            lib = json_string(library),
            dir = json_string(&dir.display().to_string()),
            body = self.tree(),
            name = json_string(derive),
            def = call_site + 2,
            mixed = call_site + 1,
            table = table.join(","),
        )
    }

    /// Where the viewer says a span is: `@call`, or the line and column
    /// of the input token whose range it is, in the file.
    fn position(&self, start: u64, end: u64, context: u64) -> Result<String, String> {
        if context == CALL_SITE_CONTEXT {
            return Ok("@call".to_owned());
        }
        let token = self
            .tokens
            .iter()
            .find(|token| token.start as u64 == start && token.end as u64 == end);
        match token {
            Some(token) if context == ROOT_CONTEXT => Ok(format!("@{}", self.line_column(token.start))),
            _ => Err(format!(
                "a span that is neither the call site nor an input token's: {start}..{end} in context {context}"
            )),
        }
    }

    fn line_column(&self, item_offset: usize) -> String {
        let before = &self.source[..self.item_start + item_offset];
        let line = before.matches('\n').count() + 1;
        let column = before.len() - before.rfind('\n').map_or(0, |at| at + 1) + 1;
        format!("{line}:{column}")
    }
}

/// A token tree in the server's flat arrays.
#[derive(Default)]
struct FlatTree {
    subtree: Vec<u64>,
    literal: Vec<u64>,
    punct: Vec<u64>,
    ident: Vec<u64>,
    token_tree: Vec<u64>,
    texts: Vec<String>,
}

impl FlatTree {
    fn text(&mut self, text: &str) -> u64 {
        self.texts.push(text.to_owned());
        self.texts.len() as u64 - 1
    }

    fn to_json(&self) -> String {
        let numbers = |values: &[u64]| {
            let values: Vec<String> = values.iter().map(u64::to_string).collect();
            format!("[{}]", values.join(","))
        };
        let texts: Vec<String> = self.texts.iter().map(|text| json_string(text)).collect();
        format!(
            "{{\"subtree\":{},\"literal\":{},\"punct\":{},\"ident\":{},\"token_tree\":{},\"text\":[{}]}}",
            numbers(&self.subtree),
            numbers(&self.literal),
            numbers(&self.punct),
            numbers(&self.ident),
            numbers(&self.token_tree),
            texts.join(",")
        )
    }
}

/// An answer's tree as the viewer's `--tokens` lines.
fn answer_lines(input: &Input, tree: &Json, table: &[u64]) -> Result<Vec<String>, String> {
    let array = |name: &str| -> Result<Vec<u64>, String> {
        tree.get(name)
            .and_then(Json::as_array)
            .ok_or_else(|| format!("the tree has no {name}"))?
            .iter()
            .map(|value| value.as_u64().ok_or_else(|| format!("a number in {name}")))
            .collect()
    };
    let subtree = array("subtree")?;
    let literal = array("literal")?;
    let punct = array("punct")?;
    let ident = array("ident")?;
    let token_tree = array("token_tree")?;
    let texts: Vec<String> = tree
        .get("text")
        .and_then(Json::as_array)
        .ok_or("the tree has no text")?
        .iter()
        .map(text)
        .collect();
    let at = |span: u64| -> Result<String, String> {
        let row = span as usize * 5;
        let entry = table
            .get(row..row + 5)
            .ok_or_else(|| format!("span {span} is not in the answer's table"))?;
        input.position(entry[2], entry[3], entry[4])
    };
    let delimiter = |code: u64| match code {
        1 => Ok("()"),
        2 => Ok("{}"),
        3 => Ok("[]"),
        other => Err(format!("a group with delimiter {other}")),
    };

    let mut lines = Vec::new();
    // Walked without recursion: each level is a run of `token_tree` and the
    // close line that follows it.
    let mut levels = vec![(subtree[3] as usize, subtree[4] as usize, None)];
    while let Some((next, end, close)) = levels.last_mut() {
        if *next == *end {
            if let Some(close) = close.take() {
                lines.push(close);
            }
            levels.pop();
            continue;
        }
        let child = token_tree[*next];
        *next += 1;
        let index = (child >> 2) as usize;
        match child & 3 {
            0 => {
                let row = &subtree[index * 5..index * 5 + 5];
                let pair = delimiter(row[2])?;
                lines.push(format!("Open {pair} {}", at(row[0])?));
                let close = format!("Close {pair} {}", at(row[1])?);
                levels.push((row[3] as usize, row[4] as usize, Some(close)));
            }
            1 => {
                let row = &literal[index * 4..index * 4 + 4];
                let symbol = &texts[row[1] as usize];
                let suffix = if row[3] == u64::from(u32::MAX) {
                    ""
                } else {
                    &texts[row[3] as usize]
                };
                let spelled = match row[2] {
                    3 | 4 => format!("{symbol}{suffix}"),
                    5 => format!("\"{symbol}\"{suffix}"),
                    other => return Err(format!("a literal of kind {other}")),
                };
                lines.push(format!("Literal {spelled} {}", at(row[0])?));
            }
            2 => {
                let row = &punct[index * 3..index * 3 + 3];
                let character = char::from_u32(row[1] as u32).ok_or("a punct's character")?;
                let spacing = if row[2] == 1 { "joint" } else { "alone" };
                lines.push(format!("Punct {character} {spacing} {}", at(row[0])?));
            }
            _ => {
                let row = &ident[index * 3..index * 3 + 3];
                let raw = if row[2] == 1 { "r#" } else { "" };
                lines.push(format!(
                    "Ident {raw}{} {}",
                    texts[row[1] as usize],
                    at(row[0])?
                ));
            }
        }
    }
    Ok(lines)
}

/// What the viewer shows for the file: the `--tokens` lines of the
/// derive's expansion, or its error's position and message.
enum Viewed {
    Expansion(Vec<String>),
    Error { position: String, message: String },
}

fn view(viewer: &Path, file: &Path, derive: &str) -> Viewed {
    let output = Command::new(viewer)
        .arg("--tokens")
        .arg(file)
        .output()
        .expect("the viewer runs");
    let stdout = String::from_utf8_lossy(&output.stdout);
    let stderr = String::from_utf8_lossy(&output.stderr);
    let prefix = format!("error: {}:", file.display());
    if let Some(error) = stderr.lines().find_map(|line| line.strip_prefix(&prefix)) {
        let mut parts = error.splitn(3, ':');
        let line = parts.next().unwrap_or_default();
        let column = parts.next().unwrap_or_default();
        let message = parts.next().unwrap_or_default().trim_start();
        // The viewer names the derive that refused.
        let message = message
            .strip_prefix(&format!("derive({derive}): "))
            .unwrap_or(message);
        return Viewed::Error {
            position: format!("@{line}:{column}"),
            message: message.to_owned(),
        };
    }
    assert!(output.status.success(), "the viewer failed:\n{stderr}");
    let mut lines = stdout.lines();
    let header = lines.next().unwrap_or_default();
    assert!(
        header.ends_with(&format!(": derive({derive})")),
        "the viewer's first line: {header}"
    );
    let lines: Vec<String> = lines.map(str::to_owned).collect();
    assert!(
        !lines.iter().any(|line| line.starts_with("//")),
        "the viewer showed more than one expansion:\n{stdout}"
    );
    Viewed::Expansion(lines)
}

fn compare(case: &Case, input: &Input, answer: &Json, viewed: &Viewed) -> Result<(), String> {
    let result = answer
        .get("ExpandMacroExtended")
        .ok_or_else(|| format!("not an expansion's answer: {}", describe(answer)))?;
    match (&case.outcome, viewed) {
        (Outcome::Refused(expected), Viewed::Error { message, .. }) => {
            let refusal = result
                .get("Err")
                .and_then(Json::as_str)
                .ok_or_else(|| format!("expected a refusal, got {}", describe(result)))?;
            if refusal != *expected || message != expected {
                return Err(format!(
                    "refused with {refusal:?}; the viewer says {message:?}, the table {expected:?}"
                ));
            }
            Ok(())
        }
        (Outcome::Expands | Outcome::DoesNotParse { .. }, _) => {
            let expected = match (viewed, &case.outcome) {
                (Viewed::Expansion(lines), Outcome::Expands) => lines.clone(),
                (Viewed::Error { position, message }, Outcome::DoesNotParse { end }) => {
                    compile_error(position, &format!("@{end}"), message)
                }
                (Viewed::Error { message, .. }, _) => {
                    return Err(format!("the viewer gave an error: {message}"))
                }
                (Viewed::Expansion(_), _) => {
                    return Err("the viewer expanded what should not parse".to_owned())
                }
            };
            let ok = result
                .get("Ok")
                .ok_or_else(|| format!("expected tokens, got {}", describe(result)))?;
            let table: Vec<u64> = ok
                .get("span_data_table")
                .and_then(Json::as_array)
                .ok_or("the answer has no span table")?
                .iter()
                .map(|value| value.as_u64().unwrap_or(u64::MAX))
                .collect();
            let tree = ok.get("tree").ok_or("the answer has no tree")?;
            let lines = answer_lines(input, tree, &table)?;
            first_difference(&lines, &expected)
        }
        (Outcome::Refused(expected), Viewed::Expansion(_)) => Err(format!(
            "the viewer expanded what should be refused with {expected:?}"
        )),
    }
}

/// The `--tokens` lines of the `compile_error!` that a parse failure gives:
/// the path and the `!` at the start of the message's range, the group and
/// the message at its end.
fn compile_error(start: &str, end: &str, message: &str) -> Vec<String> {
    [
        "Punct : joint",
        "Punct : alone",
        "Ident core",
        "Punct : joint",
        "Punct : alone",
        "Ident compile_error",
        "Punct ! alone",
    ]
    .iter()
    .map(|token| format!("{token} {start}"))
    .chain([
        format!("Open {{}} {end}"),
        format!("Literal \"{message}\" {end}"),
        format!("Close {{}} {end}"),
    ])
    .collect()
}

fn first_difference(actual: &[String], expected: &[String]) -> Result<(), String> {
    for (index, (actual, expected)) in actual.iter().zip(expected).enumerate() {
        if actual != expected {
            return Err(format!(
                "token {index}: the server's {actual:?}, the viewer's {expected:?}"
            ));
        }
    }
    if actual.len() != expected.len() {
        return Err(format!(
            "the server gave {} tokens, the viewer {}",
            actual.len(),
            expected.len()
        ));
    }
    Ok(())
}

fn opening(byte: u8) -> Option<Delimiter> {
    match byte {
        b'(' => Some(Delimiter::Parenthesis),
        b'{' => Some(Delimiter::Brace),
        b'[' => Some(Delimiter::Bracket),
        _ => None,
    }
}

fn closing(byte: u8) -> Option<Delimiter> {
    match byte {
        b')' => Some(Delimiter::Parenthesis),
        b'}' => Some(Delimiter::Brace),
        b']' => Some(Delimiter::Bracket),
        _ => None,
    }
}

fn text(json: &Json) -> String {
    json.as_str().unwrap_or_default().to_owned()
}

/// A short account of an answer, for a failure's message.
fn describe(json: &Json) -> String {
    match json {
        Json::Object(members) => {
            let names: Vec<String> = members
                .iter()
                .map(|(name, value)| format!("{name}: {}", describe(value)))
                .collect();
            format!("{{{}}}", names.join(", "))
        }
        Json::String(text) => format!("{text:?}"),
        Json::Array(items) => format!("[{} items]", items.len()),
        Json::Number(number) => number.to_string(),
        Json::Bool(value) => value.to_string(),
        Json::Null => "null".to_owned(),
    }
}

fn json_string(text: &str) -> String {
    let mut quoted = String::from("\"");
    for character in text.chars() {
        match character {
            '"' => quoted.push_str("\\\""),
            '\\' => quoted.push_str("\\\\"),
            control if (control as u32) < 0x20 => {
                let _ = write!(quoted, "\\u{:04x}", control as u32);
            }
            other => quoted.push(other),
        }
    }
    quoted.push('"');
    quoted
}
