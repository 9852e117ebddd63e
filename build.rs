//! Compiles the C++ core into a static library and links it, through
//! `tools/cxx_library.rs`, which reads the usual variables of C++ in build
//! scripts (`CXX`, `CXXFLAGS`, `AR`, each also for the host alone as
//! `HOST_CXX` or `CXX_<host triple>`). A proc macro runs on the host, so
//! cargo builds this crate for the host and the library follows.

#[path = "tools/cxx_library.rs"]
mod cxx_library;

use std::env;

use cxx_library::Library;

fn main() {
    let root = env::var("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR, in UTF-8");
    cxx_library::build(&Library {
        name: "zorv_core",
        root: &root,
        source_dirs: &["src"],
        // The lexer of whole Rust source serves the tools and the tests; the
        // derives get their tokens from the host, and templates lex their
        // own texts.
        excluded: &["src/syntax/lexer.cc"],
        // What runs for every token of an expansion stays optimised even in
        // a dependency's build: the parser, the template engine, the token
        // streams, the records of the interface and the spelling of their
        // runs. The derives' own functions, which each run once a call and
        // hand their work to those, and the parts of the syntax they call a
        // few times a call (literals, identifiers, messages, the arena's
        // blocks, the choice of derive) compile at -O0: -O1 would add to
        // every clean build and save only a few percent of an expansion.
        // The parser costs the most to compile at -O1, yet an enum's
        // variants go through it one by one, so it stays optimised too.
        // Each row is a file or a folder and whether its sources compile at
        // -O0; the longest row that holds a source decides, so that
        // `("src", true)` then `("src/syntax/parser.cc", false)` would keep
        // only the parser optimised.
        unoptimised: &[
            ("src/conversions", true),
            ("src/expand.cc", true),
            ("src/forwarding", true),
            ("src/frame", true),
            ("src/syntax/identifier.cc", true),
            ("src/syntax/literal.cc", true),
            ("src/syntax/message.cc", true),
            ("src/syntax/small_types.cc", true),
        ],
        include_dirs: &["src"],
        // The core is freestanding C++, so the proc macro needs no C++
        // runtime of its own, nor one that matches the user's.
        uses_cxx_runtime: false,
    });
}
