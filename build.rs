//! Compiles the C++ core into a static library and links it.
//!
//! A proc macro runs on the host, so the compiler is the host's:
//! `HOST_CXX`, then `CXX_<host triple>`, then `CXX`, else `c++`. A value may
//! start with a wrapper, as in `sccache c++`. The sources compile as a few
//! translation units, in parallel.

#[path = "tools/cxx_library.rs"]
mod cxx_library;

use std::env;
use std::path::PathBuf;

use cxx_library::Library;

fn main() {
    let root =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    cxx_library::build(&Library {
        name: "zorv_core",
        root: &root,
        source_dirs: &["src"],
        excluded: &[],
        include_dirs: &["src"],
        machine: "HOST",
    });
}
