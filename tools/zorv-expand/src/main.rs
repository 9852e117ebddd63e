//! `zorv-expand`: shows the code that zorv-derive's derives generate for
//! the types of a Rust source file, or of a whole crate with `--crate`.

mod host;

fn main() {
    host::main(host::Program::Viewer)
}
