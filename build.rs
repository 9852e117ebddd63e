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
        // The lexer of whole Rust source serves the tools and the tests, and
        // the lexer of templates' texts the generator of their tables and
        // the tests; the derives get their tokens from the host, and their
        // templates' from the committed tables.
        excluded: &["src/syntax/lexer.cc", "src/syntax/template_lexer.cc"],
        // A dependency's build compiles all of the core at -O0: every loop
        // that runs for each token is written to run about as fast
        // unoptimised. The parser and the token streams walk plain arrays
        // through table lookups and inlined accessors, the template engine
        // decodes its texts' tables, four bytes a token, the records of the
        // interface are written a record at a time, a whole run or copied
        // tree in one step, and a run is spelled in one loop; -O1 would add
        // to every clean build for nothing. bench/README.md has the figures
        // of each file at each level.
        // Each row is a file or a folder and whether its sources compile at
        // -O0; the longest row that holds a source decides.
        unoptimised: &[("src", true)],
        include_dirs: &["src"],
        // The core is freestanding C++, so the proc macro needs no C++
        // runtime of its own, nor one that matches the user's.
        uses_cxx_runtime: false,
    });
}
