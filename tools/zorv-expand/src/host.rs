//! What the programs `zorv-expand` and `cargo-zorv-expand` share: the host
//! that the tool runs in.
//!
//! The tool itself is C++ (`viewer/`), built from the same core and the same
//! expansion code as the derives. This gives it what standard C++ lacks: it
//! reads the input, runs rustfmt and the programs the tool asks for (rustc
//! and cargo), and tells whether a stream is a terminal, through callbacks.

use std::env;
use std::ffi::c_void;
use std::fs;
use std::io::{self, ErrorKind, IsTerminal, Read, Write};
use std::panic::{self, AssertUnwindSafe};
use std::process::{self, Command, Stdio};
use std::slice;
use std::thread;

// Kept in step with the enums of `viewer/c_api.h`.
const READ_OK: u32 = 0;
const READ_NOT_FOUND: u32 = 1;
const READ_IS_DIRECTORY: u32 = 2;
const READ_PERMISSION_DENIED: u32 = 3;
const READ_FAILED: u32 = 4;
const RUSTFMT_FORMATTED: u32 = 0;
const RUSTFMT_MISSING: u32 = 1;
const RUSTFMT_FAILED: u32 = 2;
const RUN_SUCCEEDED: u32 = 0;
const RUN_FAILED: u32 = 1;
const RUN_MISSING: u32 = 2;
const STREAM_INPUT: u32 = 0;

/// The programs the tool can be, as `zorv_viewer_run` numbers them. Each
/// program names one of them, so the other is never built in it.
#[allow(dead_code)]
#[derive(Clone, Copy)]
#[repr(u32)]
pub enum Program {
    Viewer = 0,
    CargoSubcommand = 1,
}

#[repr(C)]
#[derive(Clone, Copy)]
struct Text {
    data: *const u8,
    length: usize,
}

impl Text {
    fn of(bytes: &[u8]) -> Self {
        Text {
            data: bytes.as_ptr(),
            length: bytes.len(),
        }
    }

    /// # Safety
    ///
    /// `data` must point to `length` readable bytes, or `length` be 0.
    unsafe fn bytes<'a>(self) -> &'a [u8] {
        if self.length == 0 {
            return &[];
        }
        slice::from_raw_parts(self.data, self.length)
    }
}

type Callback = extern "C" fn(context: *mut c_void, input: Text, output: *mut Text) -> u32;
type RunCallback = extern "C" fn(
    context: *mut c_void,
    command: *const Text,
    count: usize,
    output: *mut Text,
) -> u32;

#[repr(C)]
struct Host {
    context: *mut c_void,
    read: Callback,
    rustfmt: Callback,
    run: RunCallback,
    is_terminal: extern "C" fn(context: *mut c_void, stream: u32) -> u32,
    tell: extern "C" fn(context: *mut c_void, text: Text),
}

#[repr(C)]
struct RawOutcome {
    status: i32,
    out: Text,
    err: Text,
    owner: *mut c_void,
}

extern "C" {
    fn zorv_viewer_run(
        arguments: *const Text,
        argument_count: usize,
        host: *const Host,
        program: u32,
    ) -> *const RawOutcome;
    fn zorv_viewer_free(outcome: *const RawOutcome);
}

/// The bytes that the last callback handed the tool, kept alive until the
/// tool has copied them.
struct Context {
    last: Vec<u8>,
}

/// Runs `job` for a callback: stores its bytes in the context and points
/// `output` at them. A panic must not unwind into the C++ caller, so it
/// becomes `failed`.
fn answer(
    context: *mut c_void,
    output: *mut Text,
    failed: u32,
    job: impl FnOnce() -> (u32, Vec<u8>),
) -> u32 {
    let (status, bytes) = panic::catch_unwind(AssertUnwindSafe(job))
        .unwrap_or_else(|_| (failed, b"zorv-expand failed internally".to_vec()));
    // SAFETY: `context` is the `Context` that `main` lends the tool for the
    // run, and `output` points to the tool's `zorv_text`.
    unsafe {
        let context = &mut *context.cast::<Context>();
        context.last = bytes;
        *output = Text::of(&context.last);
    }
    status
}

extern "C" fn read(context: *mut c_void, path: Text, output: *mut Text) -> u32 {
    // SAFETY: the tool passes a path it owns for the call.
    let path = String::from_utf8_lossy(unsafe { path.bytes() }).into_owned();
    answer(context, output, READ_FAILED, || read_input(&path))
}

extern "C" fn rustfmt(context: *mut c_void, code: Text, output: *mut Text) -> u32 {
    // SAFETY: the tool passes code it owns for the call.
    let code = unsafe { code.bytes() }.to_vec();
    answer(context, output, RUSTFMT_FAILED, || run_rustfmt(code))
}

extern "C" fn run(
    context: *mut c_void,
    command: *const Text,
    count: usize,
    output: *mut Text,
) -> u32 {
    // SAFETY: the tool passes `count` texts that it owns for the call.
    let command: Vec<String> = unsafe { slice::from_raw_parts(command, count) }
        .iter()
        // SAFETY: each text is one the tool owns for the call.
        .map(|part| String::from_utf8_lossy(unsafe { part.bytes() }).into_owned())
        .collect();
    answer(context, output, RUN_FAILED, || run_program(&command))
}

extern "C" fn is_terminal(_context: *mut c_void, stream: u32) -> u32 {
    let terminal = if stream == STREAM_INPUT {
        io::stdin().is_terminal()
    } else {
        io::stderr().is_terminal()
    };
    u32::from(terminal)
}

extern "C" fn tell(_context: *mut c_void, text: Text) {
    // SAFETY: the tool passes a text it owns for the call.
    let _ = io::stderr().lock().write_all(unsafe { text.bytes() });
}

/// Runs a program that the tool asks for. Cargo names the `cargo` and the
/// `rustc` it runs in `CARGO` and `RUSTC` when it runs a subcommand, and
/// those are the ones meant.
fn run_program(command: &[String]) -> (u32, Vec<u8>) {
    let Some((program, arguments)) = command.split_first() else {
        return (RUN_FAILED, b"no program to run".to_vec());
    };
    let program = match program.as_str() {
        "cargo" => env::var_os("CARGO").unwrap_or_else(|| program.into()),
        "rustc" => env::var_os("RUSTC").unwrap_or_else(|| program.into()),
        _ => program.into(),
    };
    let output = Command::new(program)
        .args(arguments)
        .stdin(Stdio::null())
        .output();
    match output {
        Ok(output) if output.status.success() => (RUN_SUCCEEDED, output.stdout),
        Ok(output) => (RUN_FAILED, output.stderr),
        Err(error) if error.kind() == ErrorKind::NotFound => (RUN_MISSING, Vec::new()),
        Err(error) => (RUN_FAILED, error.to_string().into_bytes()),
    }
}

fn read_input(path: &str) -> (u32, Vec<u8>) {
    if path == "-" {
        let mut bytes = Vec::new();
        return match io::stdin().lock().read_to_end(&mut bytes) {
            Ok(_) => (READ_OK, bytes),
            Err(error) => read_failure(&error),
        };
    }
    match fs::metadata(path) {
        Ok(metadata) if metadata.is_dir() => return (READ_IS_DIRECTORY, Vec::new()),
        Ok(_) => {}
        Err(error) => return read_failure(&error),
    }
    match fs::read(path) {
        Ok(bytes) => (READ_OK, bytes),
        Err(error) => read_failure(&error),
    }
}

fn read_failure(error: &io::Error) -> (u32, Vec<u8>) {
    match error.kind() {
        ErrorKind::NotFound => (READ_NOT_FOUND, Vec::new()),
        ErrorKind::PermissionDenied => (READ_PERMISSION_DENIED, Vec::new()),
        _ => (READ_FAILED, error.to_string().into_bytes()),
    }
}

fn run_rustfmt(code: Vec<u8>) -> (u32, Vec<u8>) {
    let spawned = Command::new("rustfmt")
        .args(["--edition", "2021", "--emit", "stdout"])
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn();
    let mut child = match spawned {
        Ok(child) => child,
        Err(error) if error.kind() == ErrorKind::NotFound => return (RUSTFMT_MISSING, Vec::new()),
        Err(error) => return (RUSTFMT_FAILED, error.to_string().into_bytes()),
    };
    let Some(mut stdin) = child.stdin.take() else {
        return (RUSTFMT_FAILED, b"its input could not be opened".to_vec());
    };
    // Written from a thread of its own, so that a large output that fills
    // the pipe cannot block rustfmt while we are still writing.
    let writer = thread::spawn(move || stdin.write_all(&code));
    let output = child.wait_with_output();
    let written = writer.join();
    match (output, written) {
        (Ok(output), Ok(Ok(()))) if output.status.success() => (RUSTFMT_FORMATTED, output.stdout),
        (Ok(output), _) => (RUSTFMT_FAILED, output.stderr),
        (Err(error), _) => (RUSTFMT_FAILED, error.to_string().into_bytes()),
    }
}

/// The tool's outcome, released when dropped.
struct Outcome(*const RawOutcome);

impl Outcome {
    fn run(arguments: &[String], context: &mut Context, program: Program) -> Self {
        let texts: Vec<Text> = arguments
            .iter()
            .map(|argument| Text::of(argument.as_bytes()))
            .collect();
        let host = Host {
            context: (context as *mut Context).cast(),
            read,
            rustfmt,
            run,
            is_terminal,
            tell,
        };
        // SAFETY: the arguments, the host and its context outlive the call,
        // and the tool never returns null.
        Outcome(unsafe { zorv_viewer_run(texts.as_ptr(), texts.len(), &host, program as u32) })
    }

    fn raw(&self) -> &RawOutcome {
        // SAFETY: the pointer is the tool's live outcome until `drop`.
        unsafe { &*self.0 }
    }
}

impl Drop for Outcome {
    fn drop(&mut self) {
        // SAFETY: the outcome came from `zorv_viewer_run` and is freed once.
        unsafe { zorv_viewer_free(self.0) }
    }
}

/// Runs the tool as `program` on the process's arguments and exits with its
/// status.
pub fn main(program: Program) -> ! {
    let mut arguments: Vec<String> = env::args_os()
        .skip(1)
        .map(|argument| argument.to_string_lossy().into_owned())
        .collect();
    // Cargo runs `cargo zorv-expand ARGS` as `cargo-zorv-expand zorv-expand ARGS`.
    if matches!(program, Program::CargoSubcommand)
        && arguments.first().map(String::as_str) == Some("zorv-expand")
    {
        arguments.remove(0);
    }
    let mut context = Context { last: Vec::new() };
    let outcome = Outcome::run(&arguments, &mut context, program);
    let raw = outcome.raw();
    // SAFETY: the outcome owns its texts until it is dropped.
    let (out, err) = unsafe { (raw.out.bytes(), raw.err.bytes()) };
    // A closed pipe (`zorv-expand x.rs | head`) is no reason to fail.
    let _ = io::stdout().lock().write_all(out);
    let _ = io::stderr().lock().write_all(err);
    let status = raw.status;
    drop(outcome);
    process::exit(status);
}
