//! Compiles C++ sources into a static library and links it: the build
//! logic that the proc-macro crate and the `zorv-expand` tool share. Each
//! build script includes this file as a module, and so does
//! `tests/cxx_library.rs`, which tests it.
//!
//! It follows the conventions of C and C++ in cargo build scripts, so that
//! what a user sets for other crates' C++ applies here too. The library is
//! built for the machine that cargo's `TARGET` names, which for a proc
//! macro is the host. Each setting comes from the first of these variables
//! that is set: `<VAR>_<triple>`, `<VAR>_<triple with underscores>`,
//! `HOST_<VAR>` (`TARGET_<VAR>` when cross-compiling), `<VAR>`. The
//! settings are `CXX` (the compiler, possibly after a wrapper such as
//! `sccache`), `CXXFLAGS` (added after the flags chosen here), `AR` (the
//! archiver) and `CXXSTDLIB` (the C++ runtime to link, for a library that
//! uses it; empty or blank for none).
//!
//! The compiler runs once on a probe file, which tells its family, version
//! and standard library. The commands then follow from those, the triple
//! and the settings alone (`Plan`), which the tests check as a table for
//! toolchains that cannot run here. The sources compile as a few
//! translation units, in parallel (see `unity_units`); when one fails, the
//! others are stopped and the message names the source and the compiler's
//! first error line. An interrupt, or the end of cargo, stops them all
//! (see `interruption`).
//!
//! Every clean build of a user's crate compiles this file, unoptimised, so
//! it is written to compile cheaply: one string type for paths, flags and
//! messages (cargo itself runs only where paths are UTF-8), loops over
//! bytes rather than the standard library's generic searches and iterator
//! adapters, and few distinct types in containers.

use std::env;
use std::fs::{self, File};
use std::io::{ErrorKind, Write};
use std::path::{Path, MAIN_SEPARATOR, MAIN_SEPARATOR_STR};
use std::process::{exit, Child, Command, Stdio};
use std::thread::sleep;
use std::time::Duration;

pub struct Library<'a> {
    /// The archive is `lib<name>.a` (`<name>.lib` for MSVC).
    pub name: &'a str,
    /// The checkout: every path below is relative to it, and object files
    /// name it `.`.
    pub root: &'a str,
    /// Folders whose `.cc` files are compiled, with their subfolders but
    /// `testing/`, and without unit tests (`*_test.cc`).
    pub source_dirs: &'a [&'a str],
    /// Files of those folders that stay out.
    pub excluded: &'a [&'a str],
    /// Files and folders of those folders whose sources compile without
    /// optimisation when cargo asks for none (`OPT_LEVEL=0`, as for a
    /// dependency): code that runs too little of an expansion to repay what
    /// `-O1` costs to compile. The other sources compile at `-O1` at least.
    pub unoptimised: &'a [&'a str],
    /// Folders searched for `#include`s.
    pub include_dirs: &'a [&'a str],
    /// Whether the C++ needs the C++ runtime: exceptions, RTTI, the
    /// standard library's compiled parts. With it, the runtime that
    /// `CXXSTDLIB` or the compiler's standard library names is linked;
    /// without it, the sources compile with exceptions and RTTI off and
    /// need nothing but the C library, so nothing more is linked and
    /// `CXXSTDLIB` is not read.
    pub uses_cxx_runtime: bool,
}

/// What cargo tells a build script about the build, and where variables
/// are read: the process's environment in a build script, a table in the
/// tests.
pub struct Setup<'a> {
    pub out_dir: String,
    /// The machine the library runs on.
    pub triple: String,
    /// The machine cargo runs on.
    pub host: String,
    /// How many compilers cargo lets run at once, which the sources are
    /// shared out by (see `unity_units`).
    pub jobs: usize,
    /// Cargo's `OPT_LEVEL`: `0` to `3`, `s` or `z`.
    pub opt_level: String,
    /// Cargo's `CARGO_CFG_TARGET_FEATURE`, which says whether the C runtime
    /// is linked statically (`crt-static`).
    pub target_features: String,
    pub variables: &'a dyn Fn(&str) -> Option<String>,
}

/// The compiler families whose flags differ.
#[derive(Clone, Copy)]
#[cfg_attr(test, derive(Debug, PartialEq, Eq))]
pub enum Family {
    Gnu,
    Clang,
    AppleClang,
    Msvc,
    ClangCl,
    /// A compiler the probe does not recognise: it gets the flags that
    /// every compiler with the GNU command line takes.
    Unknown,
}

/// The C++ standard library the compiler's headers belong to.
#[derive(Clone, Copy)]
#[cfg_attr(test, derive(Debug, PartialEq, Eq))]
pub enum StandardLibrary {
    Libstdcxx,
    Libcxx,
    Msvc,
    Unknown,
}

/// What the probe tells about a compiler.
#[derive(Clone, Copy)]
#[cfg_attr(test, derive(Debug, PartialEq, Eq))]
pub struct Compiler {
    pub family: Family,
    /// The major version, in the family's own numbering (`_MSC_VER` for
    /// MSVC, as in 1938).
    pub major: u32,
    pub library: StandardLibrary,
}

/// A program chosen by a setting, or its default, and the variable that
/// chose it.
pub struct Tool {
    /// The program, then any words before the file's own arguments: a
    /// wrapper's compiler, or flags.
    pub words: Vec<String>,
    /// The setting it comes from: `CXX` or `AR`.
    pub setting: &'static str,
    /// The variable that named it; `None` for the default.
    pub variable: Option<String>,
}

/// Every command of a build, decided from the triple, the compiler and the
/// settings.
pub struct Plan {
    pub compiler: Tool,
    pub family: Family,
    /// The flags chosen here, then the user's (`CXXFLAGS`), each compile's
    /// source and object following.
    pub flags: Vec<String>,
    /// The flags of the `Library::unoptimised` sources: `flags` with `-O0`
    /// (`/Od`) when cargo's `OPT_LEVEL` is 0, else `flags` themselves.
    pub unoptimised_flags: Vec<String>,
    pub archiver: Tool,
    pub archive_name: String,
    pub object_extension: &'static str,
    /// The C++ runtime the library needs, if any.
    pub runtime: Option<String>,
}

/// Builds the library as `Setup::from_cargo` describes, prints what cargo
/// must link, and exits with a message on failure.
pub fn build(library: &Library) {
    let variables = |name: &str| env::var(name).ok();
    let setup = Setup::from_cargo(&variables);
    interruption::watch();
    match build_library(library, &setup) {
        Ok(lines) => {
            for line in &lines {
                println!("{line}");
            }
        }
        Err(message) => {
            // A compile that an interrupt stopped fails too; the interrupt
            // is what ends the build then.
            if let Some(cause) = interruption::cause() {
                interruption::end(cause);
            }
            eprintln!("error: {message}");
            exit(1)
        }
    }
}

impl<'a> Setup<'a> {
    pub fn from_cargo(variables: &'a dyn Fn(&str) -> Option<String>) -> Setup<'a> {
        let mut jobs = match variables("NUM_JOBS") {
            Some(jobs) => number(&jobs) as usize,
            None => 1,
        };
        if jobs == 0 {
            jobs = 1;
        }
        Setup {
            out_dir: required(variables, "OUT_DIR"),
            triple: required(variables, "TARGET"),
            host: required(variables, "HOST"),
            jobs,
            opt_level: required(variables, "OPT_LEVEL"),
            target_features: variables("CARGO_CFG_TARGET_FEATURE").unwrap_or_default(),
            variables,
        }
    }

    /// The names a setting is read from, in the order they are tried.
    pub fn setting_names(&self, setting: &str) -> [String; 4] {
        let machine = if self.triple == self.host {
            "HOST"
        } else {
            "TARGET"
        };
        let mut underscored = String::new();
        let bytes = self.triple.as_bytes();
        let mut start = 0;
        for end in 0..=bytes.len() {
            if end == bytes.len() || bytes[end] == b'-' {
                if start > 0 {
                    underscored.push('_');
                }
                underscored.push_str(&self.triple[start..end]);
                start = end + 1;
            }
        }
        [
            text(&[setting, "_", &self.triple]),
            text(&[setting, "_", &underscored]),
            text(&[machine, "_", setting]),
            setting.to_owned(),
        ]
    }

    /// The first variable of the setting that is set, and its value.
    pub fn setting(&self, setting: &str) -> Option<(String, String)> {
        for name in &self.setting_names(setting) {
            if let Some(value) = (self.variables)(name) {
                return Some((name.clone(), value));
            }
        }
        None
    }

    /// The program a setting names, or `default` when it is unset or empty.
    /// A value that names an existing file is one path, spaces and all;
    /// otherwise its words are the program and its first arguments.
    fn tool(&self, setting: &'static str, default: String) -> Tool {
        let mut words = Vec::new();
        let mut variable = None;
        if let Some((name, value)) = self.setting(setting) {
            if Path::new(&value).is_file() {
                words.push(value);
            } else {
                push_words(&mut words, &value);
            }
            variable = Some(name);
        }
        if words.is_empty() {
            words.push(default);
            variable = None;
        }
        Tool {
            words,
            setting,
            variable,
        }
    }

    /// Adds the flags of `CXXFLAGS` and its variants.
    fn push_user_flags(&self, flags: &mut Vec<String>) {
        if let Some((_, value)) = self.setting("CXXFLAGS") {
            push_words(flags, &value);
        }
    }

    /// The compiler `CXX` names, else MSVC's for its targets, a MinGW cross
    /// compiler for Windows from another system, or `c++`.
    pub fn compiler(&self) -> Tool {
        let default = if has_part(&self.triple, "msvc") {
            "cl.exe".to_owned()
        } else if let Some(prefix) = self.mingw_cross_prefix() {
            prefix + "-g++"
        } else {
            "c++".to_owned()
        };
        self.tool("CXX", default)
    }

    fn mingw_cross_prefix(&self) -> Option<String> {
        if self.triple == self.host || !self.triple.ends_with("-windows-gnu") {
            return None;
        }
        let bytes = self.triple.as_bytes();
        let mut end = 0;
        while end < bytes.len() && bytes[end] != b'-' {
            end += 1;
        }
        Some(self.triple[..end].to_owned() + "-w64-mingw32")
    }
}

fn required(variables: &dyn Fn(&str) -> Option<String>, name: &str) -> String {
    match variables(name) {
        Some(value) => value,
        None => panic!("cargo sets {name}"),
    }
}

impl Plan {
    /// The commands that build `library` with `compiler`, which the probe
    /// of `compiler_tool` found, as `setup` asks for them. The checkout and
    /// the output folder are mapped to `.` in the objects where the
    /// compiler can do that.
    pub fn new(setup: &Setup, library: &Library, compiler_tool: Tool, compiler: Compiler) -> Plan {
        let family = compiler.family;
        let msvc = is_msvc(family);
        let runtime = library.uses_cxx_runtime;
        let optimisation = if msvc {
            msvc_optimisation(&setup.opt_level)
        } else {
            gnu_optimisation(&setup.opt_level, family)
        };
        let flags = chosen_flags(setup, library, compiler, optimisation);
        let unoptimised_flags = if setup.opt_level == "0" {
            chosen_flags(setup, library, compiler, if msvc { "/Od" } else { "-O0" })
        } else {
            flags.clone()
        };

        let default_archiver = if msvc {
            "lib.exe".to_owned()
        } else if let Some(prefix) = setup.mingw_cross_prefix() {
            prefix + "-ar"
        } else {
            "ar".to_owned()
        };
        let msvc_target = has_part(&setup.triple, "msvc");
        Plan {
            compiler: compiler_tool,
            family,
            flags,
            unoptimised_flags,
            archiver: setup.tool("AR", default_archiver),
            archive_name: if msvc_target {
                text(&[library.name, ".lib"])
            } else {
                text(&["lib", library.name, ".a"])
            },
            object_extension: if msvc_target { "obj" } else { "o" },
            runtime: if runtime {
                runtime_library(setup, compiler.library)
            } else {
                None
            },
        }
    }

    /// The arguments that compile `source` into `object`, after the
    /// compiler's own words; with `unoptimised_flags` for a unit of
    /// `Library::unoptimised` sources.
    pub fn compile_arguments(&self, unoptimised: bool, source: &str, object: &str) -> Vec<String> {
        let mut arguments = if unoptimised {
            self.unoptimised_flags.clone()
        } else {
            self.flags.clone()
        };
        if is_msvc(self.family) {
            arguments.push("/c".to_owned());
            arguments.push(source.to_owned());
            arguments.push(text(&["/Fo", object]));
        } else {
            arguments.push("-c".to_owned());
            arguments.push(source.to_owned());
            arguments.push("-o".to_owned());
            arguments.push(object.to_owned());
        }
        arguments
    }

    /// The arguments that make `archive` of `objects`, after the archiver's
    /// own words: `lib.exe`'s spelling for it and `llvm-lib`, `ar`'s for
    /// any other.
    pub fn archive_arguments(&self, archive: &str, objects: &[String]) -> Vec<String> {
        let mut arguments = Vec::new();
        if is_lib_exe(&self.archiver.words[0]) {
            arguments.push("/NOLOGO".to_owned());
            arguments.push(text(&["/OUT:", archive]));
        } else {
            arguments.push("crs".to_owned());
            arguments.push(archive.to_owned());
        }
        for object in objects {
            arguments.push(object.clone());
        }
        arguments
    }
}

/// The flags chosen for `library`, with `optimisation`, then the user's.
fn chosen_flags(
    setup: &Setup,
    library: &Library,
    compiler: Compiler,
    optimisation: &str,
) -> Vec<String> {
    let msvc = is_msvc(compiler.family);
    let runtime = library.uses_cxx_runtime;
    let mut flags = Vec::new();
    if msvc {
        flags.push("/nologo".to_owned());
        flags.push("/std:c++17".to_owned());
        if runtime {
            flags.push("/EHsc".to_owned());
        } else {
            flags.push("/EHs-c-".to_owned());
            flags.push("/GR-".to_owned());
        }
        flags.push(optimisation.to_owned());
        let static_runtime = has_word(&setup.target_features, b',', "crt-static");
        flags.push(if static_runtime { "/MT" } else { "/MD" }.to_owned());
    } else {
        flags.push("-std=c++17".to_owned());
        flags.push(optimisation.to_owned());
        // Code for Windows is always position-independent, and MinGW's
        // GCC warns about the flag.
        if !has_part(&setup.triple, "windows") {
            flags.push("-fPIC".to_owned());
        }
        if !runtime {
            flags.push("-fno-exceptions".to_owned());
            flags.push("-fno-rtti".to_owned());
        }
        if takes_file_prefix_map(compiler) {
            for dir in [library.root, setup.out_dir.as_str()] {
                flags.push(text(&["-ffile-prefix-map=", dir, "=."]));
            }
        }
    }
    for dir in library.include_dirs {
        flags.push(if msvc { "/I" } else { "-I" }.to_owned());
        flags.push(joined_path(library.root, dir));
    }
    setup.push_user_flags(&mut flags);
    flags
}

/// Whether the program is `lib.exe` or `llvm-lib`: its file name without
/// the extension, in any case, is `lib` or begins with `llvm-lib`.
fn is_lib_exe(program: &str) -> bool {
    let name = file_name(program).as_bytes();
    let mut stem = name;
    for end in 1..name.len() {
        if name[end] == b'.' {
            stem = &name[..end];
        }
    }
    starts_in_any_case(stem, b"llvm-lib") || (stem.len() == 3 && starts_in_any_case(stem, b"lib"))
}

/// Whether `text` begins with the lower-case `prefix`, in any case.
fn starts_in_any_case(text: &[u8], prefix: &[u8]) -> bool {
    if text.len() < prefix.len() {
        return false;
    }
    for index in 0..prefix.len() {
        if text[index].to_ascii_lowercase() != prefix[index] {
            return false;
        }
    }
    true
}

/// The last part of a path.
fn file_name(path: &str) -> &str {
    let bytes = path.as_bytes();
    let mut start = bytes.len();
    while start > 0 && bytes[start - 1] != b'/' && bytes[start - 1] != MAIN_SEPARATOR as u8 {
        start -= 1;
    }
    &path[start..]
}

fn has_part(triple: &str, part: &str) -> bool {
    has_word(triple, b'-', part)
}

/// Whether `word` is one of the pieces of `text` between `separator`s.
fn has_word(text: &str, separator: u8, word: &str) -> bool {
    let bytes = text.as_bytes();
    let mut start = 0;
    for end in 0..=bytes.len() {
        if end == bytes.len() || bytes[end] == separator {
            if &text[start..end] == word {
                return true;
            }
            start = end + 1;
        }
    }
    false
}

/// Adds the words of a variable's value, which spaces, tabs and line
/// breaks separate.
fn push_words(words: &mut Vec<String>, value: &str) {
    let bytes = value.as_bytes();
    let mut start = 0;
    for end in 0..=bytes.len() {
        if end == bytes.len() || bytes[end].is_ascii_whitespace() {
            if end > start {
                words.push(value[start..end].to_owned());
            }
            start = end + 1;
        }
    }
}

/// The text without the spaces, tabs and line breaks around it.
fn trimmed(text: &str) -> &str {
    let bytes = text.as_bytes();
    let mut start = 0;
    let mut end = bytes.len();
    while start < end && bytes[start].is_ascii_whitespace() {
        start += 1;
    }
    while end > start && bytes[end - 1].is_ascii_whitespace() {
        end -= 1;
    }
    &text[start..end]
}

fn joined(words: &[String], separator: &str) -> String {
    let mut text = String::new();
    for word in words {
        if !text.is_empty() {
            text.push_str(separator);
        }
        text.push_str(word);
    }
    text
}

/// A decimal number, or 0.
fn number(text: &str) -> u32 {
    let mut value: u32 = 0;
    for digit in text.bytes() {
        if !digit.is_ascii_digit() {
            return 0;
        }
        value = value
            .saturating_mul(10)
            .saturating_add(u32::from(digit - b'0'));
    }
    value
}

fn is_msvc(family: Family) -> bool {
    matches!(family, Family::Msvc | Family::ClangCl)
}

/// `-O1` at the least, but for the `Library::unoptimised` sources: the
/// derives expand at `-O0` several times slower, and cargo asks for
/// `OPT_LEVEL=0` whenever the crate is a dependency. bench/README.md has
/// the figures.
fn gnu_optimisation(opt_level: &str, family: Family) -> &'static str {
    match opt_level {
        "2" | "3" => "-O2",
        "s" => "-Os",
        "z" if matches!(family, Family::Clang | Family::AppleClang) => "-Oz",
        "z" => "-Os",
        _ => "-O1",
    }
}

fn msvc_optimisation(opt_level: &str) -> &'static str {
    match opt_level {
        "2" | "3" => "/O2",
        _ => "/O1",
    }
}

/// GCC 8, Clang 10 and Apple Clang 12 brought `-ffile-prefix-map`.
fn takes_file_prefix_map(compiler: Compiler) -> bool {
    match compiler.family {
        Family::Gnu => compiler.major >= 8,
        Family::Clang => compiler.major >= 10,
        Family::AppleClang => compiler.major >= 12,
        _ => false,
    }
}

/// `CXXSTDLIB` when it is set, else the runtime of the compiler's standard
/// library, else the usual one of the target; MSVC's compiler names its
/// runtime in the objects, so nothing is linked for it.
fn runtime_library(setup: &Setup, library: StandardLibrary) -> Option<String> {
    if let Some((_, value)) = setup.setting("CXXSTDLIB") {
        let value = trimmed(&value);
        return if value.is_empty() {
            None
        } else {
            Some(value.to_owned())
        };
    }
    let triple = setup.triple.as_str();
    let android = has_part(triple, "android") || has_part(triple, "androideabi");
    let libcxx = if android { "c++_shared" } else { "c++" };
    let name = match library {
        StandardLibrary::Libcxx => libcxx,
        StandardLibrary::Libstdcxx => "stdc++",
        StandardLibrary::Msvc => return None,
        StandardLibrary::Unknown if has_part(triple, "msvc") => return None,
        StandardLibrary::Unknown
            if android
                || has_part(triple, "apple")
                || has_part(triple, "freebsd")
                || has_part(triple, "openbsd") =>
        {
            libcxx
        }
        StandardLibrary::Unknown => "stdc++",
    };
    Some(name.to_owned())
}

/// A file that every C++ compiler preprocesses, whose output names the
/// compiler's family, major version and standard library.
const PROBE: &str = "#include <cstddef>
zorv_probe
#if defined(_MSC_VER) && defined(__clang__)
zorv_clang_cl __clang_major__
#elif defined(_MSC_VER)
zorv_msvc _MSC_VER
#elif defined(__clang__) && defined(__apple_build_version__)
zorv_apple_clang __clang_major__
#elif defined(__clang__)
zorv_clang __clang_major__
#elif defined(__GNUC__)
zorv_gnu __GNUC__
#endif
#if defined(_LIBCPP_VERSION)
zorv_libcxx
#elif defined(__GLIBCXX__)
zorv_libstdcxx
#elif defined(_MSVC_STL_VERSION) || defined(_CPPLIB_VER)
zorv_msvc_stl
#endif
";

/// Reads what `PROBE` preprocessed to: the words after `zorv_probe`.
pub fn parse_probe(output: &str) -> Compiler {
    let mut compiler = Compiler {
        family: Family::Unknown,
        major: 0,
        library: StandardLibrary::Unknown,
    };
    let mut words = Vec::new();
    push_words(&mut words, output);
    let mut index = 0;
    while index < words.len() && words[index] != "zorv_probe" {
        index += 1;
    }
    while index < words.len() {
        let word = words[index].as_str();
        index += 1;
        let family = match word {
            "zorv_clang_cl" => Family::ClangCl,
            "zorv_msvc" => Family::Msvc,
            "zorv_apple_clang" => Family::AppleClang,
            "zorv_clang" => Family::Clang,
            "zorv_gnu" => Family::Gnu,
            "zorv_libcxx" => {
                compiler.library = StandardLibrary::Libcxx;
                continue;
            }
            "zorv_libstdcxx" => {
                compiler.library = StandardLibrary::Libstdcxx;
                continue;
            }
            "zorv_msvc_stl" => {
                compiler.library = StandardLibrary::Msvc;
                continue;
            }
            _ => continue,
        };
        compiler.family = family;
        if index < words.len() {
            compiler.major = number(&words[index]);
        }
        index += 1;
    }
    compiler
}

/// Builds the library and returns the lines cargo must read, or what went
/// wrong.
pub fn build_library(library: &Library, setup: &Setup) -> Result<Vec<String>, String> {
    let mut lines = Vec::new();
    let settings: &[&str] = if library.uses_cxx_runtime {
        &["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"]
    } else {
        &["CXX", "CXXFLAGS", "AR"]
    };
    for setting in settings {
        for name in &setup.setting_names(setting) {
            lines.push(text(&["cargo:rerun-if-env-changed=", name]));
        }
    }
    let mut excluded = Vec::new();
    for file in library.excluded {
        excluded.push(joined_path(library.root, file));
    }
    let mut sources = Vec::new();
    for dir in library.source_dirs {
        let dir = joined_path(library.root, dir);
        collect_sources(dir, &excluded, &mut sources, &mut lines)?;
    }

    let out_dir = setup.out_dir.as_str();
    let compiler_tool = setup.compiler();
    let compiler = probe(&compiler_tool, setup, library.name)?;
    let plan = Plan::new(setup, library, compiler_tool, compiler);

    // The sources to compile at another level than the rest.
    let mut unoptimised = Vec::new();
    if plan.unoptimised_flags != plan.flags {
        let mut listed = Vec::new();
        for entry in library.unoptimised {
            listed.push(joined_path(library.root, entry));
        }
        let mut optimised = Vec::new();
        for source in sources {
            if is_listed(&source.path, &listed) {
                unoptimised.push(source);
            } else {
                optimised.push(source);
            }
        }
        sources = optimised;
    }
    let units = if unoptimised.is_empty() {
        unity_units(&sources, setup.jobs, MAX_UNITS, false)
    } else {
        // The unoptimised sources compile several times faster than the
        // others, so they make one unit more, which compiles beside them.
        let mut units = unity_units(&sources, setup.jobs, MAX_UNITS - 1, false);
        units.append(&mut unity_units(&unoptimised, 1, 1, true));
        units
    };

    let mut compiles = Vec::new();
    let mut objects = Vec::new();
    for (index, unit) in units.iter().enumerate() {
        let stem = joined_path(out_dir, &format!("{}_{index}", library.name));
        let source = stem.clone() + ".cc";
        let mut unity = String::new();
        for file in &unit.sources {
            include_directive(&mut unity, file)?;
        }
        write_file(&source, &unity)?;
        let object = text(&[&stem, ".", plan.object_extension]);
        let mut command = plan.compiler.command();
        for argument in &plan.compile_arguments(unit.unoptimised, &source, &object) {
            command.arg(argument);
        }
        compiles.push(Job {
            command,
            log: stem + ".log",
            sources: unit.sources.clone(),
            output: object.clone(),
        });
        objects.push(object);
    }
    run_all(&mut compiles, &plan.compiler, setup, library.root)?;

    let archive = joined_path(out_dir, &plan.archive_name);
    let mut command = plan.archiver.command();
    for argument in &plan.archive_arguments(&archive, &objects) {
        command.arg(argument);
    }
    let mut archiving = [Job {
        command,
        log: joined_path(out_dir, &text(&[library.name, "_archive.log"])),
        sources: Vec::new(),
        output: archive,
    }];
    run_all(&mut archiving, &plan.archiver, setup, library.root)?;

    lines.push(text(&["cargo:rustc-link-search=native=", out_dir]));
    lines.push(text(&["cargo:rustc-link-lib=static=", library.name]));
    if let Some(runtime) = plan.runtime {
        lines.push(text(&["cargo:rustc-link-lib=", &runtime]));
    }
    Ok(lines)
}

/// The texts one after the other: `format!` for texts alone, but cheaper
/// to compile.
fn text(parts: &[&str]) -> String {
    let mut text = String::new();
    for part in parts {
        text.push_str(part);
    }
    text
}

/// `dir`, then `name` in it.
fn joined_path(dir: &str, name: &str) -> String {
    let mut path = dir.to_owned();
    if !file_name(dir).is_empty() {
        path.push_str(MAIN_SEPARATOR_STR);
    }
    path.push_str(name);
    path
}

/// Adds the line that includes `file`, a path that the compiler takes as
/// it is written: no escape works in an `#include`, so the path goes
/// between quotes, or between angle brackets when it holds a quote (either
/// opens an absolute path without a search).
fn include_directive(text: &mut String, file: &str) -> Result<(), String> {
    let bytes = file.as_bytes();
    let quoted = !bytes.contains(&b'"');
    if bytes.contains(&b'\n') || (!quoted && bytes.contains(&b'>')) {
        return Err(format!(
            "cannot compile {file:?}: no `#include` can name a path with a line break, or with \
             both `\"` and `>`; build from a folder whose path has neither"
        ));
    }
    text.push_str(if quoted { "#include \"" } else { "#include <" });
    text.push_str(file);
    text.push_str(if quoted { "\"\n" } else { ">\n" });
    Ok(())
}

/// Preprocesses `PROBE` with the user's flags, which may choose the
/// standard library (`-stdlib=libc++`) or the target.
fn probe(compiler: &Tool, setup: &Setup, name: &str) -> Result<Compiler, String> {
    let stem = joined_path(&setup.out_dir, &text(&[name, "_probe"]));
    let file = stem.clone() + ".cc";
    let preprocessed = stem.clone() + ".i";
    let log = stem + ".log";
    write_file(&file, PROBE)?;
    let mut arguments = Vec::new();
    setup.push_user_flags(&mut arguments);
    arguments.push("-E".to_owned());
    arguments.push(file);
    let mut command = compiler.command();
    for argument in &arguments {
        command.arg(argument);
    }
    command
        .stdin(Stdio::null())
        .stdout(created(&preprocessed)?)
        .stderr(created(&log)?);
    let status = match command.status() {
        Ok(status) => status,
        Err(error) => return Err(cannot_run(compiler, setup, &error)),
    };
    let output = fs::read(&preprocessed).unwrap_or_default();
    let output = String::from_utf8_lossy(&output);
    if !status.success() {
        let log = fs::read_to_string(&log).unwrap_or_default() + &output;
        show(&log);
        return Err(format!(
            "{} cannot preprocess a test file ({status}): {}",
            compiler.described(),
            first_error_line(&log)
        ));
    }
    Ok(parse_probe(&output))
}

/// The most translation units the sources are compiled as.
const MAX_UNITS: usize = 4;

/// The sources, shared out among a unit per job, up to `most`: each unit
/// includes its sources one after the other. Every unit compiles again the
/// headers and the inline functions its sources share, so a few large
/// units build faster than a unit per file; the largest files go first,
/// each to the unit with the fewest bytes.
fn unity_units(sources: &[Source], jobs: usize, most: usize, unoptimised: bool) -> Vec<Unit> {
    let mut count = jobs;
    if count > most {
        count = most;
    }
    if count > sources.len() {
        count = sources.len();
    }
    if count == 0 {
        count = 1;
    }
    let mut units = Vec::new();
    for _ in 0..count {
        units.push(Unit {
            sources: Vec::new(),
            bytes: 0,
            unoptimised,
        });
    }
    // Largest first, and in the order of their paths among equals.
    let mut by_size: Vec<&Source> = Vec::new();
    for source in sources {
        let mut at = by_size.len();
        while at > 0 && by_size[at - 1].bytes < source.bytes {
            at -= 1;
        }
        by_size.insert(at, source);
    }
    for source in by_size {
        let mut lightest = 0;
        for unit in 1..count {
            if units[unit].bytes < units[lightest].bytes {
                lightest = unit;
            }
        }
        units[lightest].sources.push(source.path.clone());
        units[lightest].bytes += source.bytes;
    }
    units
}

/// The sources of a translation unit, and their size.
struct Unit {
    sources: Vec<String>,
    bytes: u64,
    /// Whether they are `Library::unoptimised` sources.
    unoptimised: bool,
}

/// Whether `path` is one of the `listed` files or lies in one of the
/// listed folders.
fn is_listed(path: &str, listed: &[String]) -> bool {
    for entry in listed {
        if let Some(rest) = path.strip_prefix(entry.as_str()) {
            if rest.is_empty() || rest.starts_with('/') || rest.starts_with(MAIN_SEPARATOR) {
                return true;
            }
        }
    }
    false
}

/// A source to compile, and its size.
struct Source {
    path: String,
    bytes: u64,
}

/// Adds the `.cc` sources under `dir`, in the order of their paths, and a
/// line that reruns the build for each of its folders and files: every
/// `.cc` and `.h` but those in folders named `testing`, the unit tests and
/// the `excluded` files.
fn collect_sources(
    dir: String,
    excluded: &[String],
    sources: &mut Vec<Source>,
    lines: &mut Vec<String>,
) -> Result<(), String> {
    let mut pending = Vec::new();
    pending.push(dir);
    while let Some(dir) = pending.pop() {
        lines.push(text(&["cargo:rerun-if-changed=", &dir]));
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(error) => return Err(format!("cannot read {dir}: {error}")),
        };
        for entry in entries {
            let name = match entry {
                Ok(entry) => entry.file_name(),
                Err(_) => continue,
            };
            let name = match name.to_str() {
                Some(name) => name,
                None => continue,
            };
            let path = joined_path(&dir, name);
            let meta = match fs::metadata(&path) {
                Ok(meta) => meta,
                Err(_) => continue,
            };
            if meta.is_dir() {
                if name != "testing" {
                    pending.push(path);
                }
                continue;
            }
            let source = name.ends_with(".cc");
            let mut wanted = (source || name.ends_with(".h")) && !name.ends_with("_test.cc");
            for file in excluded {
                wanted = wanted && *file != path;
            }
            if wanted {
                lines.push(text(&["cargo:rerun-if-changed=", &path]));
                if source {
                    // Kept in order, so that the units are the same on
                    // every machine.
                    let mut at = sources.len();
                    while at > 0 && sources[at - 1].path > path {
                        at -= 1;
                    }
                    let bytes = meta.len();
                    sources.insert(at, Source { path, bytes });
                }
            }
        }
    }
    Ok(())
}

fn write_file(path: &str, text: &str) -> Result<(), String> {
    match fs::write(path, text) {
        Ok(()) => Ok(()),
        Err(error) => Err(format!("cannot write {path}: {error}")),
    }
}

fn created(path: &str) -> Result<File, String> {
    match File::create(path) {
        Ok(file) => Ok(file),
        Err(error) => Err(format!("cannot write {path}: {error}")),
    }
}

impl Tool {
    fn command(&self) -> Command {
        let mut command = Command::new(&self.words[0]);
        for word in &self.words[1..] {
            command.arg(word);
        }
        command
    }

    /// The program as a message names it, with the variable that chose it.
    fn described(&self) -> String {
        match &self.variable {
            Some(variable) => text(&["`", &joined(&self.words, " "), "` (from ", variable, ")"]),
            None => text(&["`", &self.words[0], "`"]),
        }
    }
}

/// A command to run, with its output going to `log`.
struct Job {
    command: Command,
    log: String,
    /// The sources it compiles, which a failure names.
    sources: Vec<String>,
    /// What it makes, which a failure names when it compiles nothing.
    output: String,
}

/// Runs the jobs at once. When one fails, the others are stopped before
/// the error returns; when the build is interrupted, or cargo has gone
/// away, every one is stopped and the build script ends.
fn run_all(jobs: &mut [Job], tool: &Tool, setup: &Setup, root: &str) -> Result<(), String> {
    // The children that still run, each with the index of its job.
    let mut running: Vec<(Child, usize)> = Vec::new();
    for (index, job) in jobs.iter_mut().enumerate() {
        end_if_interrupted(&mut running);
        let (log, log_too) = match log_files(&job.log) {
            Ok(files) => files,
            Err(message) => {
                stop_all(&mut running);
                return Err(message);
            }
        };
        // What a job makes is there only when this run made it.
        let _ = fs::remove_file(&job.output);
        job.command.stdin(Stdio::null()).stdout(log).stderr(log_too);
        in_own_process_group(&mut job.command);
        match job.command.spawn() {
            Ok(child) => running.push((child, index)),
            Err(error) => {
                stop_all(&mut running);
                return Err(cannot_run(tool, setup, &error));
            }
        }
    }
    while !running.is_empty() {
        end_if_interrupted(&mut running);
        let mut position = 0;
        let mut finished = false;
        while position < running.len() {
            let job = &jobs[running[position].1];
            // Why the job failed, if it did.
            let failed = match running[position].0.try_wait() {
                Ok(None) => {
                    position += 1;
                    continue;
                }
                Ok(Some(status)) if !status.success() => Some(format!("{status}")),
                Ok(Some(_)) if !Path::new(&job.output).exists() => Some(text(&[
                    "exit status: 0, yet it wrote no ",
                    file_name(&job.output),
                ])),
                Ok(Some(_)) => None,
                Err(error) => Some(format!("{error}")),
            };
            running.remove(position);
            finished = true;
            let log = fs::read_to_string(&job.log).unwrap_or_default();
            show(&log);
            if let Some(status) = failed {
                stop_all(&mut running);
                return Err(failure(tool, job, root, &status, &log));
            }
        }
        if !finished {
            sleep(Duration::from_millis(10));
        }
    }
    Ok(())
}

/// The log at `path`, opened twice, for a command's output and its errors.
fn log_files(path: &str) -> Result<(File, File), String> {
    let log = created(path)?;
    match log.try_clone() {
        Ok(log_too) => Ok((log, log_too)),
        Err(error) => Err(format!("cannot write {path}: {error}")),
    }
}

/// Stops every child and ends the build script if it was interrupted or
/// cargo has gone away: the children are in process groups of their own,
/// which neither the terminal's interrupt nor cargo's end reaches.
fn end_if_interrupted(running: &mut [(Child, usize)]) {
    if let Some(cause) = interruption::cause() {
        stop_all(running);
        interruption::end(cause);
    }
}

/// Passes a compiler's output on to cargo. Cargo may have gone away, so
/// nobody may read it: that is no reason to fail.
fn show(text: &str) {
    let _ = std::io::stderr().write_all(text.as_bytes());
}

/// The message of a failed job: what it built, the status and the first
/// error line of its output.
fn failure(tool: &Tool, job: &Job, root: &str, status: &str, log: &str) -> String {
    let error = first_error_line(log);
    let mut what = job.output.clone();
    if !job.sources.is_empty() {
        // The source the error is in, or else every source of the unit.
        let mut names = Vec::new();
        for source in &job.sources {
            let mut shown = source.as_str();
            if let Some(relative) = source.strip_prefix(root) {
                shown = relative;
                if shown.starts_with("/") || shown.starts_with(MAIN_SEPARATOR_STR) {
                    shown = &shown[1..];
                }
            }
            if error.starts_with(source.as_str()) {
                names.clear();
                names.push(shown.to_owned());
                break;
            }
            names.push(shown.to_owned());
        }
        what = joined(&names, ", ");
    }
    text(&[
        "building ",
        &what,
        " with ",
        &tool.described(),
        " failed (",
        status,
        "): ",
        error,
    ])
}

/// The first line that reports an error, else the first line.
pub fn first_error_line(log: &str) -> &str {
    let mut first = "(no output)";
    let bytes = log.as_bytes();
    let mut start = 0;
    for end in 0..=bytes.len() {
        if end < bytes.len() && bytes[end] != b'\n' {
            continue;
        }
        let line = trimmed(&log[start..end]);
        start = end + 1;
        if line.is_empty() {
            continue;
        }
        if first == "(no output)" {
            first = line;
        }
        // A word that begins with `error`: `error:` for GCC and Clang,
        // `error C2065:` for MSVC.
        let bytes = line.as_bytes();
        for at in 0..bytes.len() {
            if (at == 0 || bytes[at - 1].is_ascii_whitespace()) && bytes[at..].starts_with(b"error")
            {
                return line;
            }
        }
    }
    first
}

/// The message when `tool` cannot start: which variable chose it, or that
/// it is the default, and what provides one on the build machine.
pub fn cannot_run(tool: &Tool, setup: &Setup, error: &std::io::Error) -> String {
    let archiver = tool.setting == "AR";
    let [by_triple, by_triple_underscored, by_machine, plain] = setup.setting_names(tool.setting);
    let chosen = match &tool.variable {
        Some(variable) => format!("`{}`, which {variable} names,", tool.words[0]),
        None => format!(
            "`{}`, the default when none of {by_triple}, {by_triple_underscored}, \
             {by_machine}, {plain} is set,",
            tool.words[0],
        ),
    };
    if error.kind() != ErrorKind::NotFound {
        return format!("cannot run {chosen}: {error}");
    }
    let package = (setup.variables)("CARGO_PKG_NAME").unwrap_or_default();
    format!(
        "{package} compiles C++ and needs a C++17 compiler and an archiver; {chosen} was not \
         found. {} Or name one with {by_machine}, {by_triple} or {plain}.",
        install_hint(setup, archiver)
    )
}

/// What to install for a C++ toolchain on the machine cargo runs on.
pub fn install_hint(setup: &Setup, archiver: bool) -> &'static str {
    let host = setup.host.as_str();
    let cross_mingw = setup.mingw_cross_prefix().is_some();
    if has_part(host, "msvc") || has_part(&setup.triple, "msvc") {
        "Install Visual Studio or its Build Tools with the C++ workload, and build from its \
         Developer Command Prompt, which puts cl.exe and lib.exe on PATH."
    } else if has_part(host, "windows") {
        "Install MinGW-w64, as MSYS2's `pacman -S mingw-w64-ucrt-x86_64-gcc`, and put its bin \
         folder on PATH."
    } else if cross_mingw && has_part(host, "linux") {
        "Install MinGW-w64 (on Debian or Ubuntu: `apt-get install g++-mingw-w64`)."
    } else if has_part(host, "apple") {
        "Install Apple's command line tools: `xcode-select --install`."
    } else if has_part(host, "linux") {
        if archiver {
            "Install binutils (on Debian or Ubuntu: `apt-get install binutils`; on Fedora: \
             `dnf install binutils`; on Alpine: `apk add binutils`)."
        } else {
            "Install one (on Debian or Ubuntu: `apt-get install g++`; on Fedora: \
             `dnf install gcc-c++`; on Alpine: `apk add g++`; on Arch: `pacman -S gcc`)."
        }
    } else if has_part(host, "freebsd") || has_part(host, "openbsd") || has_part(host, "netbsd") {
        "Install one with the system's packages, as `pkg install llvm` or `pkg_add g++`."
    } else {
        "Install a C++17 compiler and its archiver."
    }
}

/// Puts the command in a process group of its own, so that stopping it
/// stops the compiler's own children too (GCC's driver runs `cc1plus`).
#[cfg(unix)]
fn in_own_process_group(command: &mut Command) {
    use std::os::unix::process::CommandExt;
    command.process_group(0);
}

#[cfg(not(unix))]
fn in_own_process_group(_: &mut Command) {}

fn stop_all(running: &mut [(Child, usize)]) {
    for (child, _) in running {
        stop(child);
    }
}

#[cfg(unix)]
fn stop(child: &mut Child) {
    extern "C" {
        fn kill(pid: i32, signal: i32) -> i32;
    }
    const SIGTERM: i32 = 15;
    match i32::try_from(child.id()) {
        // SAFETY: `kill` takes any values; a negative pid names the process
        // group that `in_own_process_group` made, which the child leads
        // until it is reaped below.
        Ok(pid) => unsafe {
            kill(-pid, SIGTERM);
        },
        Err(_) => {
            let _ = child.kill();
        }
    }
    let _ = child.wait();
}

#[cfg(not(unix))]
fn stop(child: &mut Child) {
    let _ = child.kill();
    let _ = child.wait();
}

/// Interrupts of the build script and the end of cargo, which it must
/// notice itself: its compiles run in process groups of their own (see
/// `in_own_process_group`), so the terminal's Ctrl-C reaches only cargo
/// and the build script, and nothing tells a compile that cargo is gone.
/// A handler notes the signal; the loop that waits for the compiles looks
/// at it, and at the parent's pid, every time it wakes.
#[cfg(unix)]
mod interruption {
    use std::process::exit;
    use std::sync::atomic::{AtomicI32, Ordering};

    extern "C" {
        fn signal(signal: i32, handler: usize) -> usize;
        fn raise(signal: i32) -> i32;
        fn getppid() -> i32;
    }

    /// `SIG_DFL` and `SIG_IGN`, the same on every Unix.
    const DEFAULT: usize = 0;
    const IGNORED: usize = 1;
    /// SIGHUP, SIGINT, SIGQUIT and SIGTERM, numbered the same on every
    /// Unix: the terminal closing, Ctrl-C, Ctrl-\ and `kill`.
    const SIGNALS: [i32; 4] = [1, 2, 3, 15];
    /// What `cause` returns when cargo has gone away.
    const ORPHANED: i32 = -1;

    static RECEIVED: AtomicI32 = AtomicI32::new(0);
    /// Cargo's pid, once `watch` has run.
    static PARENT: AtomicI32 = AtomicI32::new(0);

    extern "C" fn note(signal: i32) {
        RECEIVED.store(signal, Ordering::SeqCst);
    }

    /// Notes the signals from now on, but those that were ignored when the
    /// build started (as under `nohup`), and remembers cargo's pid.
    pub fn watch() {
        // SAFETY: `note` only stores into an atomic, which is safe in a
        // signal handler; `getppid` takes nothing and cannot fail.
        unsafe {
            PARENT.store(getppid(), Ordering::SeqCst);
            for number in SIGNALS {
                if signal(number, note as extern "C" fn(i32) as usize) == IGNORED {
                    signal(number, IGNORED);
                }
            }
        }
    }

    /// The signal that interrupted the build, or `ORPHANED` when cargo is
    /// gone, and the build script has been adopted by another process.
    pub fn cause() -> Option<i32> {
        let parent = PARENT.load(Ordering::SeqCst);
        if parent == 0 {
            return None;
        }
        match RECEIVED.load(Ordering::SeqCst) {
            // SAFETY: `getppid` takes nothing and cannot fail.
            0 if unsafe { getppid() } == parent => None,
            0 => Some(ORPHANED),
            number => Some(number),
        }
    }

    /// Ends the build script as the signal would have, or quietly when
    /// nobody waits for it.
    pub fn end(cause: i32) -> ! {
        if cause != ORPHANED {
            // SAFETY: restoring the default action and raising the signal
            // that came ends the process as that signal does.
            unsafe {
                signal(cause, DEFAULT);
                raise(cause);
            }
        }
        exit(1)
    }
}

#[cfg(not(unix))]
mod interruption {
    pub fn watch() {}

    pub fn cause() -> Option<i32> {
        None
    }

    pub fn end(_: i32) -> ! {
        std::process::exit(1)
    }
}
