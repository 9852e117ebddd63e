//! The viewer binary run as a user runs it, for the tool's tests.

// Every test that includes this file uses a part of it.
#![allow(dead_code)]

use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Output, Stdio};

/// The repository's checkout, which holds the tool in `tools/`.
pub fn checkout() -> PathBuf {
    let tool = Path::new(env!("CARGO_MANIFEST_DIR"));
    tool.ancestors()
        .nth(2)
        .expect("the tool lies in tools/")
        .to_path_buf()
}

/// The viewer, to be run in the checkout.
pub fn viewer() -> Command {
    let mut command = Command::new(env!("CARGO_BIN_EXE_zorv-expand"));
    command.current_dir(checkout());
    command
}

/// Runs `command` with `input` on its standard input, which is a pipe, and
/// collects what it prints.
pub fn output_with_input(command: &mut Command, input: &[u8]) -> Output {
    let mut child = command
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .expect("the program starts");
    child
        .stdin
        .take()
        .expect("a piped input")
        .write_all(input)
        .expect("the program takes its input");
    child.wait_with_output().expect("the program ends")
}

pub fn text(bytes: &[u8]) -> String {
    String::from_utf8(bytes.to_vec()).expect("the viewer prints UTF-8")
}
