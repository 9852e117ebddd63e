//! `cargo zorv-expand`: shows the code that zorv-derive's derives generate
//! for the types of the crate that cargo finds, through the files of its
//! modules. Cargo runs this program for the subcommand when it is on the
//! PATH.

#[path = "../host.rs"]
mod host;

fn main() {
    host::main(host::Program::CargoSubcommand)
}
