//! The bridge between the host's token streams and the C++ core.
//!
//! The input is flattened into records (see `src/abi.h`): a group becomes an
//! open record, its contents and a close record, so streams of any depth
//! cross with loops and no recursion. Every input token is kept by index, so
//! that an output record can take an input token's span or be that input
//! token itself. The core's refusals come back as messages, and become the
//! panics that the host reports as the derive's error, or, where panics
//! abort, `compile_error!` invocations with the same message.

use std::ffi::c_void;
use std::fmt::{self, Display};
use std::slice;
use std::str::FromStr;

use proc_macro::{
    token_stream, Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree,
};

/// The derives, in the order of the derive table; the values are the core's
/// derive numbers. The tests hold them against the core's table.
#[cfg_attr(test, derive(Clone, Copy, Debug))]
#[repr(u32)]
pub enum Derive {
    FromPrimitive = 0,
    ToPrimitive = 1,
    ZorvOps = 2,
    ZorvCast = 3,
    Zero = 4,
    One = 5,
    Zorv = 6,
    Float = 7,
    Signed = 8,
    Unsigned = 9,
}

/// Runs one derive in the core.
pub fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let input = FlatInput::new(input);
    let result = CoreResult::expand(derive, &input);
    let (status, records, text) = result.output();
    if status == STATUS_TOKENS {
        input.rebuild(records, text)
    } else {
        // The message is copied into the panic, or into the literal that
        // carries it, before the result is released.
        refuse(utf8(text))
    }
}

/// A refusal: a panic, which the host reports as the derive's error with
/// the message.
#[cfg(not(panic = "abort"))]
fn refuse(message: &str) -> TokenStream {
    panic!("{}", message);
}

/// A refusal when panics abort: a panic would end the compiler without a
/// word, so the message comes back as a `compile_error!` at the call site,
/// which is where the host reports a derive's panic.
#[cfg(panic = "abort")]
fn refuse(message: &str) -> TokenStream {
    let call_site = Span::call_site();
    let punct = |character, spacing| {
        let mut punct = Punct::new(character, spacing);
        punct.set_span(call_site);
        TokenTree::Punct(punct)
    };
    let ident = |text| TokenTree::Ident(Ident::new(text, call_site));
    let mut text = Literal::string(message);
    text.set_span(call_site);
    let mut body = Group::new(
        Delimiter::Brace,
        TokenStream::from(TokenTree::Literal(text)),
    );
    body.set_span(call_site);
    TokenStream::from_iter([
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        ident("core"),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        ident("compile_error"),
        punct('!', Spacing::Alone),
        TokenTree::Group(body),
    ])
}

// The constants of `src/abi.h`; the tests hold them, and the layout of the
// structs below, against those the core reports.
const KIND_IDENT: u8 = 0;
const KIND_PUNCT: u8 = 1;
const KIND_LITERAL: u8 = 2;
const KIND_OPEN: u8 = 3;
const KIND_CLOSE: u8 = 4;
const KIND_COPY: u8 = 5;
const KIND_TEXT: u8 = 6;
const PARENTHESIS: u8 = 0;
const BRACE: u8 = 1;
const BRACKET: u8 = 2;
const NO_DELIMITER: u8 = 3;
const ALONE: u8 = 0;
const JOINT: u8 = 1;
const CALL_SITE: u32 = u32::MAX;
const STATUS_TOKENS: u32 = 0;
const SPELL_RUNS: u32 = 1;

#[repr(C)]
struct Record {
    kind: u8,
    detail: u8,
    reserved: u16,
    span: u32,
    text_offset: u32,
    text_length: u32,
}

#[repr(C)]
struct RawResult {
    status: u32,
    tokens: *const Record,
    token_count: usize,
    text: *const u8,
    text_length: usize,
    owner: *mut c_void,
}

extern "C" {
    fn zorv_expand(
        derive: u32,
        options: u32,
        tokens: *const Record,
        token_count: usize,
        text: *const u8,
        text_length: usize,
    ) -> *const RawResult;
    fn zorv_free(result: *const RawResult);
}

struct FlatInput {
    records: Vec<Record>,
    text: String,
    /// What the record at each index came from: an identifier, punct or
    /// literal, or the group that an open or a close record delimits.
    trees: Vec<TokenTree>,
}

impl FlatInput {
    fn new(input: TokenStream) -> Self {
        let mut flat = FlatInput {
            records: Vec::new(),
            text: String::new(),
            trees: Vec::new(),
        };
        let mut tokens = input.into_iter();
        // The streams around the one being read, each with the index of the
        // open record of the group that it is reading.
        let mut outer: Vec<(token_stream::IntoIter, usize)> = Vec::new();
        loop {
            let text_start = flat.text.len();
            // Texts are written straight into the buffer, never through a
            // `String` of their own.
            let (kind, detail, tree) = match tokens.next() {
                Some(TokenTree::Group(group)) => {
                    outer.push((tokens, flat.records.len()));
                    tokens = group.stream().into_iter();
                    let code = delimiter_code(group.delimiter());
                    (KIND_OPEN, code, TokenTree::Group(group))
                }
                Some(TokenTree::Ident(ident)) => {
                    write_text(&mut flat.text, &ident);
                    (KIND_IDENT, 0, TokenTree::Ident(ident))
                }
                Some(TokenTree::Punct(punct)) => {
                    flat.text.push(punct.as_char());
                    let spacing = match punct.spacing() {
                        Spacing::Joint => JOINT,
                        Spacing::Alone => ALONE,
                    };
                    (KIND_PUNCT, spacing, TokenTree::Punct(punct))
                }
                Some(TokenTree::Literal(literal)) => {
                    write_text(&mut flat.text, &literal);
                    (KIND_LITERAL, 0, TokenTree::Literal(literal))
                }
                None => {
                    let Some((enclosing, open)) = outer.pop() else {
                        break;
                    };
                    tokens = enclosing;
                    let code = flat.records[open].detail;
                    (KIND_CLOSE, code, flat.trees[open].clone())
                }
            };
            flat.records.push(Record {
                kind,
                detail,
                reserved: 0,
                span: 0,
                text_offset: text_start as u32,
                text_length: (flat.text.len() - text_start) as u32,
            });
            flat.trees.push(tree);
        }
        // Every offset is at most the length, so one check covers them all.
        if flat.text.len() > u32::MAX as usize {
            panic!("input text fits the core's offsets");
        }
        flat
    }

    /// The span that an output record takes: `call_site`, or that of the
    /// input record it names. Inlined even into an unoptimised build, since
    /// it runs for every output token.
    #[inline(always)]
    fn span_of(&self, record: &Record, call_site: Span) -> Span {
        if record.span == CALL_SITE {
            call_site
        } else {
            self.input_span(record.span)
        }
    }

    fn input_span(&self, index: u32) -> Span {
        let index = index as usize;
        match &self.trees[index] {
            TokenTree::Group(group) if self.records[index].kind == KIND_CLOSE => group.span_close(),
            TokenTree::Group(group) => group.span_open(),
            tree => tree.span(),
        }
    }

    fn copy(&self, index: u32) -> TokenTree {
        let index = index as usize;
        if self.records[index].kind == KIND_CLOSE {
            panic!("zorv-derive copied a closing delimiter");
        }
        self.trees[index].clone()
    }

    /// Builds the host's stream from the core's output records.
    fn rebuild(&self, records: &[Record], text: &[u8]) -> TokenStream {
        // Asked of the host once, not for every token the core spells.
        let call_site = Span::call_site();
        // The innermost open group, and the groups around it.
        let mut contents = Contents::new(Delimiter::None, call_site);
        let mut outer: Vec<Contents> = Vec::new();
        let mut at = 0;
        while at < records.len() {
            let record = &records[at];
            at += 1;
            let tree = match record.kind {
                KIND_OPEN => {
                    let span = self.span_of(record, call_site);
                    outer.push(contents);
                    contents = Contents::new(delimiter(record.detail), span);
                    continue;
                }
                KIND_CLOSE => {
                    let Some(enclosing) = outer.pop() else {
                        panic!("the core's groups are balanced");
                    };
                    let (delimiter, span) = (contents.delimiter, contents.span);
                    let mut group = Group::new(delimiter, contents.into_stream());
                    group.set_span(span);
                    contents = enclosing;
                    TokenTree::Group(group)
                }
                KIND_TEXT => {
                    let Ok(run) = TokenStream::from_str(text_of(text, record)) else {
                        panic!("the core spells its runs as valid Rust tokens");
                    };
                    contents.push_stream(run);
                    continue;
                }
                KIND_IDENT => TokenTree::Ident(Ident::new(
                    text_of(text, record),
                    self.span_of(record, call_site),
                )),
                KIND_PUNCT => {
                    // The core's punctuation is ASCII, one byte.
                    let character = text[record.text_offset as usize] as char;
                    let spacing = if record.detail == JOINT {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(character, spacing);
                    punct.set_span(self.span_of(record, call_site));
                    TokenTree::Punct(punct)
                }
                KIND_LITERAL => {
                    let mut literal = literal(text_of(text, record));
                    literal.set_span(self.span_of(record, call_site));
                    TokenTree::Literal(literal)
                }
                KIND_COPY => self.copy(record.span),
                other => panic!("zorv-derive produced a token of unknown kind {other}"),
            };
            contents.trees.push(tree);
        }
        contents.into_stream()
    }
}

/// A group being rebuilt: its delimiter and span, and what it holds so far:
/// the streams that the host made of its spelled runs and of the trees
/// before them, in order, and the trees since. A text's tokens take the call
/// site's span, as the core's runs do.
struct Contents {
    delimiter: Delimiter,
    span: Span,
    streams: Vec<TokenStream>,
    trees: Vec<TokenTree>,
}

impl Contents {
    fn new(delimiter: Delimiter, span: Span) -> Self {
        Contents {
            delimiter,
            span,
            streams: Vec::new(),
            trees: Vec::new(),
        }
    }

    fn push_stream(&mut self, stream: TokenStream) {
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.streams.push(TokenStream::from_iter(trees));
        }
        self.streams.push(stream);
    }

    fn into_stream(mut self) -> TokenStream {
        if self.streams.is_empty() {
            return TokenStream::from_iter(self.trees);
        }
        if !self.trees.is_empty() {
            self.streams.push(TokenStream::from_iter(self.trees));
        }
        if self.streams.len() == 1 {
            if let Some(stream) = self.streams.pop() {
                return stream;
            }
        }
        TokenStream::from_iter(self.streams)
    }
}

/// The text of an output record.
fn text_of<'t>(text: &'t [u8], record: &Record) -> &'t str {
    let start = record.text_offset as usize;
    utf8(&text[start..start + record.text_length as usize])
}

/// A text of the core's output.
fn utf8(text: &[u8]) -> &str {
    let Ok(text) = std::str::from_utf8(text) else {
        panic!("the core's output text is UTF-8");
    };
    text
}

/// The core's result, released when dropped.
struct CoreResult(*const RawResult);

impl CoreResult {
    fn expand(derive: Derive, input: &FlatInput) -> Self {
        // SAFETY: the records and the text are valid for the call, and the
        // core never returns null.
        CoreResult(unsafe {
            zorv_expand(
                derive as u32,
                SPELL_RUNS,
                input.records.as_ptr(),
                input.records.len(),
                input.text.as_ptr(),
                input.text.len(),
            )
        })
    }

    /// The status, the output records and the text (the output's, or the
    /// message).
    fn output(&self) -> (u32, &[Record], &[u8]) {
        // SAFETY: the pointer is the core's live result until `drop`.
        let raw = unsafe { &*self.0 };
        let mut tokens: &[Record] = &[];
        if raw.token_count != 0 {
            // SAFETY: the core's result holds `token_count` records.
            tokens = unsafe { slice::from_raw_parts(raw.tokens, raw.token_count) };
        }
        let mut text: &[u8] = &[];
        if raw.text_length != 0 {
            // SAFETY: the core's result holds `text_length` bytes of text.
            text = unsafe { slice::from_raw_parts(raw.text, raw.text_length) };
        }
        (raw.status, tokens, text)
    }
}

impl Drop for CoreResult {
    fn drop(&mut self) {
        // SAFETY: the result came from `zorv_expand` and is freed once.
        unsafe { zorv_free(self.0) }
    }
}

/// The literal that `text` spells. Parsing a literal is a call into the
/// host, which lexes the text; an unsuffixed decimal integer, like the `0`
/// of every `self.0`, is made from its value instead, without one.
fn literal(text: &str) -> Literal {
    let digits = text.as_bytes();
    // At most 19 digits, which no `u64` overflows; no leading zero but in
    // `0` itself, which a literal of the value would not spell.
    if let [first, ..] = digits {
        if digits.len() <= 19 && (*first != b'0' || digits.len() == 1) {
            let mut value: u64 = 0;
            let mut at = 0;
            while at < digits.len() {
                match digits[at] {
                    digit @ b'0'..=b'9' => value = value * 10 + (digit - b'0') as u64,
                    _ => break,
                }
                at += 1;
            }
            if at == digits.len() {
                return Literal::u64_unsuffixed(value);
            }
        }
    }
    let Ok(literal) = Literal::from_str(text) else {
        panic!("the core's literals are valid Rust literals");
    };
    literal
}

/// Appends the text of an input token.
fn write_text(buffer: &mut String, token: &dyn Display) {
    if fmt::write(buffer, format_args!("{token}")).is_err() {
        panic!("writing into a String succeeds");
    }
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => PARENTHESIS,
        Delimiter::Brace => BRACE,
        Delimiter::Bracket => BRACKET,
        Delimiter::None => NO_DELIMITER,
    }
}

fn delimiter(code: u8) -> Delimiter {
    match code {
        PARENTHESIS => Delimiter::Parenthesis,
        BRACE => Delimiter::Brace,
        BRACKET => Delimiter::Bracket,
        _ => Delimiter::None,
    }
}

#[cfg(test)]
mod tests {
    //! What the bridge and `lib.rs` copy from the core, held against the
    //! core itself: the interface's constants, the layout of its structs,
    //! and the derive table.

    use super::*;
    use std::collections::BTreeMap;
    use std::ffi::{c_char, CStr};
    use std::mem::{align_of, size_of, MaybeUninit};
    use std::ptr::addr_of;

    /// The offset of a field in its struct, found without `offset_of!`,
    /// which is younger than the crate's `rust-version`.
    macro_rules! offset_of {
        ($struct:ty, $field:ident) => {{
            let value = MaybeUninit::<$struct>::uninit();
            let start = value.as_ptr();
            // SAFETY: the field's address is taken, never read.
            let field = unsafe { addr_of!((*start).$field) };
            field as usize - start as usize
        }};
    }

    impl Derive {
        /// Every derive, in the order of its number.
        const ALL: [Derive; 10] = [
            Derive::FromPrimitive,
            Derive::ToPrimitive,
            Derive::ZorvOps,
            Derive::ZorvCast,
            Derive::Zero,
            Derive::One,
            Derive::Zorv,
            Derive::Float,
            Derive::Signed,
            Derive::Unsigned,
        ];
    }

    #[repr(C)]
    struct DeriveRow {
        name: *const u8,
        name_length: usize,
        helper_attributes: *const u8,
        helper_attributes_length: usize,
    }

    #[repr(C)]
    struct Constant {
        name: *const c_char,
        value: u64,
    }

    extern "C" {
        fn zorv_derive_count() -> u32;
        fn zorv_derive_at(derive: u32) -> DeriveRow;
        fn zorv_constants(count: *mut usize) -> *const Constant;
    }

    /// Every status but `ZORV_TOKENS` comes with a message, which the
    /// bridge panics with whatever the status, so it needs none of them.
    const NOT_NEEDED_BY_THE_BRIDGE: [&str; 3] = [
        "ZORV_REFUSED",
        "ZORV_MALFORMED_INPUT",
        "ZORV_INTERNAL_FAILURE",
    ];

    /// The bridge's side of each constant, by the core's name for it.
    fn bridge_constants() -> Vec<(String, u64)> {
        let values: [(&str, u64); 16] = [
            ("ZORV_IDENT", KIND_IDENT.into()),
            ("ZORV_PUNCT", KIND_PUNCT.into()),
            ("ZORV_LITERAL", KIND_LITERAL.into()),
            ("ZORV_OPEN", KIND_OPEN.into()),
            ("ZORV_CLOSE", KIND_CLOSE.into()),
            ("ZORV_COPY", KIND_COPY.into()),
            ("ZORV_TEXT", KIND_TEXT.into()),
            ("ZORV_PARENTHESIS", PARENTHESIS.into()),
            ("ZORV_BRACE", BRACE.into()),
            ("ZORV_BRACKET", BRACKET.into()),
            ("ZORV_NO_DELIMITER", NO_DELIMITER.into()),
            ("ZORV_ALONE", ALONE.into()),
            ("ZORV_JOINT", JOINT.into()),
            ("ZORV_CALL_SITE", CALL_SITE.into()),
            ("ZORV_TOKENS", STATUS_TOKENS.into()),
            ("ZORV_SPELL_RUNS", SPELL_RUNS.into()),
        ];
        let mut constants: Vec<(String, u64)> = values
            .into_iter()
            .map(|(name, value)| (name.to_owned(), value))
            .collect();
        let mut layout = |name: &str, size: usize, align: usize, fields: &[(&str, usize)]| {
            constants.push((format!("sizeof({name})"), size as u64));
            constants.push((format!("alignof({name})"), align as u64));
            for (field, offset) in fields {
                constants.push((format!("offsetof({name}, {field})"), *offset as u64));
            }
        };
        layout(
            "zorv_token",
            size_of::<Record>(),
            align_of::<Record>(),
            &[
                ("kind", offset_of!(Record, kind)),
                ("detail", offset_of!(Record, detail)),
                ("reserved", offset_of!(Record, reserved)),
                ("span", offset_of!(Record, span)),
                ("text_offset", offset_of!(Record, text_offset)),
                ("text_length", offset_of!(Record, text_length)),
            ],
        );
        layout(
            "zorv_result",
            size_of::<RawResult>(),
            align_of::<RawResult>(),
            &[
                ("status", offset_of!(RawResult, status)),
                ("tokens", offset_of!(RawResult, tokens)),
                ("token_count", offset_of!(RawResult, token_count)),
                ("text", offset_of!(RawResult, text)),
                ("text_length", offset_of!(RawResult, text_length)),
                ("owner", offset_of!(RawResult, owner)),
            ],
        );
        layout(
            "zorv_derive",
            size_of::<DeriveRow>(),
            align_of::<DeriveRow>(),
            &[
                ("name", offset_of!(DeriveRow, name)),
                ("name_length", offset_of!(DeriveRow, name_length)),
                (
                    "helper_attributes",
                    offset_of!(DeriveRow, helper_attributes),
                ),
                (
                    "helper_attributes_length",
                    offset_of!(DeriveRow, helper_attributes_length),
                ),
            ],
        );
        layout(
            "zorv_constant",
            size_of::<Constant>(),
            align_of::<Constant>(),
            &[
                ("name", offset_of!(Constant, name)),
                ("value", offset_of!(Constant, value)),
            ],
        );
        constants
    }

    fn core_constants() -> BTreeMap<String, u64> {
        let mut count = 0;
        // SAFETY: the core returns `count` static constants.
        let constants = unsafe { slice::from_raw_parts(zorv_constants(&mut count), count) };
        constants
            .iter()
            .map(|constant| {
                // SAFETY: a constant's name is a static NUL-terminated text.
                let name = unsafe { CStr::from_ptr(constant.name) };
                let name = name.to_str().expect("the core's names are ASCII");
                (name.to_owned(), constant.value)
            })
            .collect()
    }

    /// A static text of the core's, empty when its length is 0.
    fn core_text(text: *const u8, length: usize) -> &'static str {
        if length == 0 {
            return "";
        }
        // SAFETY: the core's derive table holds `length` bytes of static text.
        let bytes = unsafe { slice::from_raw_parts(text, length) };
        std::str::from_utf8(bytes).expect("the core's names are UTF-8")
    }

    /// The core's derive table: each derive's name and helper attributes.
    fn core_derives() -> Vec<(&'static str, &'static str)> {
        // SAFETY: the calls take and return plain values.
        let count = unsafe { zorv_derive_count() };
        (0..count)
            .map(|number| {
                // SAFETY: as above.
                let row = unsafe { zorv_derive_at(number) };
                (
                    core_text(row.name, row.name_length),
                    core_text(row.helper_attributes, row.helper_attributes_length),
                )
            })
            .collect()
    }

    /// An entry of `lib.rs` as the host and the bridge see it.
    #[derive(Debug, PartialEq)]
    struct Entry {
        name: String,
        /// As `attributes(...)` lists them, `, ` between two.
        helper_attributes: String,
        /// The `Derive` that the entry hands to `expand`.
        derive: String,
    }

    /// The derive table of `lib.rs`, read from its source: the host reads
    /// it from the `proc_macro_derive` attributes, which take only literal
    /// names, so it cannot come from the core.
    fn lib_rs_entries() -> Vec<Entry> {
        const ATTRIBUTE: &str = "#[proc_macro_derive(";
        const CALL: &str = "expand(Derive::";
        let source = include_str!("lib.rs");
        let mut entries = Vec::new();
        for entry in source.split(ATTRIBUTE).skip(1) {
            let (declaration, body) = entry.split_once(")]").expect("the attribute ends");
            let (name, helper_attributes) = match declaration.split_once(',') {
                Some((name, helpers)) => {
                    let list = helpers
                        .trim()
                        .strip_prefix("attributes(")
                        .and_then(|list| list.strip_suffix(')'))
                        .expect("a derive's second argument lists its helper attributes");
                    let names: Vec<&str> = list.split(',').map(str::trim).collect();
                    (name, names.join(", "))
                }
                None => (declaration, String::new()),
            };
            let (_, call) = body.split_once(CALL).expect("the entry calls `expand`");
            let (derive, _) = call.split_once(',').expect("`expand` takes the input next");
            entries.push(Entry {
                name: name.trim().to_owned(),
                helper_attributes,
                derive: derive.trim().to_owned(),
            });
        }
        entries
    }

    #[test]
    fn every_constant_and_the_layout_of_every_struct_are_the_cores() {
        let core = core_constants();
        let bridge = bridge_constants();
        let mut disagreements = Vec::new();
        for (name, value) in &bridge {
            match core.get(name) {
                Some(core_value) if core_value == value => {}
                Some(core_value) => {
                    disagreements
                        .push(format!("{name}: the core {core_value}, the bridge {value}"));
                }
                None => disagreements.push(format!("{name}: not one of the core's")),
            }
        }
        for name in core.keys() {
            let known = bridge.iter().any(|(bridge_name, _)| bridge_name == name)
                || NOT_NEEDED_BY_THE_BRIDGE.contains(&name.as_str());
            if !known {
                disagreements.push(format!("{name}: the core's, unknown to the bridge"));
            }
        }
        assert!(disagreements.is_empty(), "{}", disagreements.join("\n"));
    }

    #[test]
    fn the_derive_table_of_lib_rs_is_the_cores() {
        let expected: Vec<Entry> = core_derives()
            .into_iter()
            .map(|(name, helper_attributes)| Entry {
                name: name.to_owned(),
                helper_attributes: helper_attributes.to_owned(),
                derive: name.to_owned(),
            })
            .collect();
        assert_eq!(lib_rs_entries(), expected);
        assert_eq!(Derive::ALL.len(), expected.len());
        for (number, derive) in Derive::ALL.into_iter().enumerate() {
            assert_eq!(derive as usize, number, "{derive:?}");
            assert_eq!(format!("{derive:?}"), expected[number].name);
        }
    }
}
