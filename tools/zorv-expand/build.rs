//! Compiles the zorv-derive core together with the tool's own C++ files
//! (`viewer/`, but the CMake build's `main.cc`) and links them.
//!
//! The tool is an ordinary program, so the library is built for the
//! target: `tools/cxx_library.rs` reads `CXX_<target triple>` and the like,
//! and `TARGET_CXX` when cross-compiling.

#[path = "../cxx_library.rs"]
mod cxx_library;

use std::env;
use std::path::{Path, PathBuf};

use cxx_library::Library;

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let root = manifest_dir
        .parent()
        .and_then(Path::parent)
        .and_then(Path::to_str)
        .expect("the tool lies in tools/ of a checkout whose path is UTF-8");
    cxx_library::build(&Library {
        name: "zorv_viewer",
        root,
        source_dirs: &["src", "tools/zorv-expand/viewer"],
        excluded: &["tools/zorv-expand/viewer/main.cc"],
        unoptimised: &[],
        include_dirs: &["src"],
        // The viewer's own C++ uses the standard library and exceptions.
        uses_cxx_runtime: true,
    });
}
