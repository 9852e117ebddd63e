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
//! The objects must be ordinary machine code for the target, which rustc
//! links as they are: the user's flags are followed by the one that turns
//! link-time optimisation off, instrumentation that needs a runtime of its
//! own (sanitizers, coverage) is left out with a warning, and flags that
//! change the word size or the target are refused.
//!
//! The compiler runs once on a probe file, which tells its family, version,
//! standard library, architecture and pointer width. The commands then
//! follow from those, the triple and the settings alone (`Plan`), which the
//! tests check as a table for toolchains that cannot run here. The sources compile as a few
//! translation units, in parallel (see `unity_units`); when one fails, the
//! others are stopped and the message names the source and the compiler's
//! first error line, which is kept in memory and so reaches the user even
//! when the disk is full. An interrupt, or the end of cargo, stops them all
//! (see `interruption`).
//!
//! Every clean build of a user's crate compiles this file, unoptimised,
//! and what that costs follows the code rustc generates for it. So the
//! choices are tables; every text is a `Text`, and every command, child,
//! folder entry and error of the system lasts too, which the build script
//! never frees (it runs for a moment), so that few functions hold a value
//! to drop and little of std's drop code is compiled; lists are `Vec`s of
//! few types, walked by index; commands run in one way, their output read
//! while the loop that waits for them wakes, without threads; and there
//! are few closures, generic calls and formatting macros.

// Loops over indices instantiate no iterator for each type of element,
// which every build would compile.
#![allow(clippy::needless_range_loop)]

use std::env;
use std::fs;
use std::io::{Read, Write};
use std::mem::{forget, ManuallyDrop};
use std::path::{MAIN_SEPARATOR, MAIN_SEPARATOR_STR};
use std::process::{exit, Child, Command, Stdio};
use std::thread::sleep;
use std::time::Duration;

/// A text of the build (a path, a flag, a message), kept until the build
/// script ends.
pub type Text = &'static str;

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
    /// Which sources compile without optimisation when cargo asks for none
    /// (`OPT_LEVEL=0`, as for a dependency): files and folders, each with
    /// `true` for `-O0` or `false` for `-O1`. The longest entry that holds
    /// a source decides; a source under none compiles at `-O1`. At any
    /// other level every source compiles at cargo's.
    pub unoptimised: &'a [(&'a str, bool)],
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
    pub out_dir: Text,
    /// The machine the library runs on.
    pub triple: Text,
    /// The machine cargo runs on.
    pub host: Text,
    /// How many compilers cargo lets run at once, which the sources are
    /// shared out by (see `unity_units`).
    pub jobs: usize,
    /// Cargo's `OPT_LEVEL`: `0` to `3`, `s` or `z`.
    pub opt_level: Text,
    /// Cargo's `CARGO_CFG_TARGET_FEATURE`, which says whether the C runtime
    /// is linked statically (`crt-static`).
    pub target_features: Text,
    /// Cargo's `CARGO_CFG_TARGET_ARCH` and `CARGO_CFG_TARGET_POINTER_WIDTH`
    /// (as `64`), which the probe's findings must match; empty when unknown.
    pub arch: Text,
    pub pointer_width: Text,
    pub variables: &'a dyn Fn(&str) -> Option<String>,
    /// Where the compilers' output goes once each ends: the build script's
    /// standard error, which cargo keeps, in a build script.
    pub show: &'a dyn Fn(&str),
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
    /// Cargo's name of the architecture the code is for, and the width of
    /// its pointers in bits; `""` and 0 when the probe cannot tell.
    pub arch: Text,
    pub pointer_width: u32,
}

/// A program chosen by a setting, or its default, and the variable that
/// chose it.
pub struct Tool {
    /// The program, then any words before the file's own arguments: a
    /// wrapper's compiler, or flags.
    pub words: &'static [Text],
    /// The setting it comes from: `CXX` or `AR`.
    pub setting: Text,
    /// The variable that named it; `None` for the default.
    pub variable: Option<Text>,
}

/// Every command of a build, decided from the triple, the compiler and the
/// settings.
pub struct Plan {
    pub compiler: Tool,
    pub family: Family,
    /// The flags chosen here, then the user's (`CXXFLAGS`), then those that
    /// keep the objects ordinary; each compile's source and object follow.
    pub flags: &'static [Text],
    /// The flags of the sources `Library::unoptimised` puts at `-O0`:
    /// `flags` with `-O0` (`/Od`) when cargo's `OPT_LEVEL` is 0, else
    /// `flags` themselves.
    pub unoptimised_flags: &'static [Text],
    pub archiver: Tool,
    pub archive_name: Text,
    pub object_extension: Text,
    /// The C++ runtime the library needs, if any.
    pub runtime: Option<Text>,
}

/// Builds the library as `Setup::from_cargo` describes, prints what cargo
/// must link, and exits with a message on failure.
pub fn build(library: &Library) {
    let variables = |name: &str| env::var(name).ok();
    let setup = Setup::from_cargo(&variables);
    interruption::watch();
    match build_library(library, &setup) {
        Ok(lines) => {
            let lines = text(&[joined(lines, "\n"), "\n"]);
            // Cargo reads these lines; when they cannot reach it, it has
            // gone away.
            if ManuallyDrop::new(std::io::stdout().write_all(lines.as_bytes())).is_err() {
                exit(1)
            }
        }
        Err(message) => {
            // A compile that an interrupt stopped fails too; the interrupt
            // is what ends the build then.
            if let Some(cause) = interruption::cause() {
                interruption::end(cause);
            }
            show(text(&["error: ", message, "\n"]));
            exit(1)
        }
    }
}

impl<'a> Setup<'a> {
    pub fn from_cargo(variables: &'a dyn Fn(&str) -> Option<String>) -> Setup<'a> {
        let mut jobs = number(cargo_variable(variables, "NUM_JOBS", false)) as usize;
        if jobs == 0 {
            jobs = 1;
        }
        Setup {
            out_dir: cargo_variable(variables, "OUT_DIR", true),
            triple: cargo_variable(variables, "TARGET", true),
            host: cargo_variable(variables, "HOST", true),
            jobs,
            opt_level: cargo_variable(variables, "OPT_LEVEL", true),
            target_features: cargo_variable(variables, "CARGO_CFG_TARGET_FEATURE", false),
            arch: cargo_variable(variables, "CARGO_CFG_TARGET_ARCH", false),
            pointer_width: cargo_variable(variables, "CARGO_CFG_TARGET_POINTER_WIDTH", false),
            variables,
            show: &show,
        }
    }

    /// The names a setting is read from, in the order they are tried.
    pub fn setting_names(&self, setting: &str) -> [Text; 4] {
        let triple = self.triple;
        let parts = list();
        let mut start = 0;
        for end in 0..triple.len() {
            if triple.as_bytes()[end] == b'-' {
                parts.push(&triple[start..end]);
                start = end + 1;
            }
        }
        parts.push(&triple[start..]);
        let underscored = joined(parts, "_");
        let machine = if self.triple == self.host {
            "HOST_"
        } else {
            "TARGET_"
        };
        [
            text(&[setting, "_", triple]),
            text(&[setting, "_", underscored]),
            text(&[machine, setting]),
            text(&[setting]),
        ]
    }

    /// The first variable of the setting that is set, and its value.
    pub fn setting(&self, setting: &str) -> Option<(Text, Text)> {
        for name in &self.setting_names(setting) {
            if let Some(value) = (self.variables)(name) {
                return Some((name, kept(value)));
            }
        }
        None
    }

    /// The program a setting names, or `default` when it is unset or empty.
    /// A value that names an existing file is one path, spaces and all;
    /// otherwise its words are the program and its first arguments.
    fn tool(&self, setting: Text, default: Text) -> Tool {
        let words = list();
        let mut variable = None;
        if let Some((name, value)) = self.setting(setting) {
            if is_file(value) {
                words.push(value);
            } else {
                push_words(words, value);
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

    /// Adds the words of `CXXFLAGS` to `flags`, but those that instrument
    /// the code, which go to `left_out`.
    fn user_flags(&self, flags: &mut Vec<Text>, left_out: &mut Vec<Text>) {
        let words = list();
        if let Some((_, value)) = self.setting("CXXFLAGS") {
            push_words(words, value);
        }
        for word in words.iter() {
            let mut instrumenting = false;
            for prefix in &INSTRUMENTING {
                instrumenting = instrumenting || word.starts_with(prefix);
            }
            if instrumenting {
                left_out.push(word);
            } else {
                flags.push(word);
            }
        }
    }

    /// The compiler `CXX` names, else the target's usual one (see
    /// `default_tool`).
    pub fn compiler(&self) -> Tool {
        self.tool("CXX", self.default_tool(0))
    }

    /// The compiler (`which` 0) or the archiver (1) of the first row of
    /// `DEFAULT_TOOLS` that ends the triple, with the triple's architecture
    /// before a name that begins with `-`.
    fn default_tool(&self, which: usize) -> Text {
        let triple = self.triple;
        for row in &DEFAULT_TOOLS {
            if triple.ends_with(row[0]) && (row[1].is_empty() || triple != self.host) {
                let tool = row[2 + which];
                if !tool.starts_with('-') {
                    return tool;
                }
                let mut end = 0;
                while end < triple.len() && triple.as_bytes()[end] != b'-' {
                    end += 1;
                }
                return text(&[&triple[..end], tool]);
            }
        }
        ""
    }
}

/// A variable that cargo sets for build scripts, or `""`; a `required` one
/// is always set.
fn cargo_variable(variables: &dyn Fn(&str) -> Option<String>, name: &str, required: bool) -> Text {
    match variables(name) {
        Some(value) => kept(value),
        None if required => panic!("cargo sets {name}"),
        None => "",
    }
}

/// The end of a triple, `cross` for a row that serves only builds on
/// another machine, and the triple's compiler and archiver.
const DEFAULT_TOOLS: [[&str; 4]; 5] = [
    ["-windows-msvc", "", "cl.exe", "lib.exe"],
    [
        "-windows-gnullvm",
        "cross",
        "-w64-mingw32-clang++",
        "llvm-ar",
    ],
    ["-windows-gnullvm", "", "clang++", "llvm-ar"],
    [
        "-windows-gnu",
        "cross",
        "-w64-mingw32-g++",
        "-w64-mingw32-ar",
    ],
    ["", "", "c++", "ar"],
];

/// Flags of instrumentation whose runtime rustc does not link, into a proc
/// macro or into a program, and so would leave symbols undefined: a flag
/// that begins with one of these.
const INSTRUMENTING: [&str; 10] = [
    "-fsanitize",
    "/fsanitize",
    "--coverage",
    "-fprofile-arcs",
    "-ftest-coverage",
    "-fprofile-generate",
    "-fprofile-instr-generate",
    "-fcoverage-mapping",
    "-finstrument-functions",
    "-fxray-instrument",
];

/// Flags that choose a word size, and the width of its pointers.
const WORD_SIZES: [[&str; 2]; 5] = [
    ["-m16", "16"],
    ["-m31", "32"],
    ["-m32", "32"],
    ["-mx32", "32"],
    ["-m64", "64"],
];

/// Flags that may choose another target, which a message names when the
/// probe finds one: a flag that begins with one of these.
const TARGETING: [&str; 5] = ["-m", "--target", "-target", "-arch", "--config"];

/// The flags of Clang for an MSVC target that choose the C runtime: the DLL
/// and the static one, from Clang 16 and before.
const CLANG_MSVC_RUNTIMES: [&str; 4] = [
    "-fms-runtime-lib=dll",
    "-fms-runtime-lib=static",
    "-D_MT -D_DLL -Xclang --dependent-lib=msvcrt",
    "-D_MT -Xclang --dependent-lib=libcmt",
];

/// Cargo's `OPT_LEVEL`, then the optimisation for GCC and any other
/// compiler with the GNU command line, Clang's and MSVC's. Cargo asks for
/// `OPT_LEVEL=0` whenever the crate is a dependency; the sources that
/// `Library::unoptimised` does not put at `-O0` compile at `-O1` then, as
/// the derives would expand several times slower without (bench/README.md
/// has the figures).
const OPTIMISATIONS: [[&str; 4]; 6] = [
    ["0", "-O1", "-O1", "/O1"],
    ["1", "-O1", "-O1", "/O1"],
    ["2", "-O2", "-O2", "/O2"],
    ["3", "-O2", "-O2", "/O2"],
    ["s", "-Os", "-Os", "/O1"],
    ["z", "-Os", "-Oz", "/O1"],
];

impl Plan {
    /// The commands that build `library` with `compiler`, which the probe
    /// of `compiler_tool` found, as `setup` asks for them. The checkout and
    /// the output folder are mapped to `.` in the objects where the
    /// compiler can do that.
    pub fn new(setup: &Setup, library: &Library, compiler_tool: Tool, compiler: Compiler) -> Plan {
        let family = compiler.family;
        let msvc = matches!(family, Family::Msvc | Family::ClangCl);
        let column = match family {
            Family::Clang | Family::AppleClang => 2,
            Family::Msvc | Family::ClangCl => 3,
            _ => 1,
        };
        let mut optimisation = OPTIMISATIONS[0][column];
        for row in &OPTIMISATIONS {
            if row[0] == setup.opt_level {
                optimisation = row[column];
            }
        }
        let flags = chosen_flags(setup, library, compiler, optimisation);
        let mut unoptimised_flags = flags;
        if setup.opt_level == "0" {
            unoptimised_flags =
                chosen_flags(setup, library, compiler, if msvc { "/Od" } else { "-O0" });
        }
        let msvc_target = setup.triple.ends_with("-msvc");
        let mut runtime = None;
        if library.uses_cxx_runtime {
            runtime = runtime_library(setup, compiler.library);
        }
        let archiver = if msvc {
            "lib.exe"
        } else {
            setup.default_tool(1)
        };
        Plan {
            compiler: compiler_tool,
            family,
            flags,
            unoptimised_flags,
            archiver: setup.tool("AR", archiver),
            archive_name: if msvc_target {
                text(&[library.name, ".lib"])
            } else {
                text(&["lib", library.name, ".a"])
            },
            object_extension: if msvc_target { "obj" } else { "o" },
            runtime,
        }
    }

    /// The arguments that compile `source` into `object`, after the
    /// compiler's own words; with `unoptimised_flags` for a unit of
    /// `Library::unoptimised` sources. MSVC's command line names the source
    /// with `/Tp`, which makes it C++ whatever its extension (cl.exe hands
    /// a `.cc` file to the linker) and a path that begins like an option,
    /// as `/Users/...` does, a path.
    pub fn compile_arguments(
        &self,
        unoptimised: bool,
        source: &str,
        object: &str,
    ) -> &'static [Text] {
        let arguments = list();
        arguments.extend_from_slice(if unoptimised {
            self.unoptimised_flags
        } else {
            self.flags
        });
        if matches!(self.family, Family::Msvc | Family::ClangCl) {
            arguments.push("/c");
            arguments.push(text(&["/Tp", source]));
            arguments.push(text(&["/Fo", object]));
        } else {
            arguments.push("-c");
            arguments.push(text(&[source]));
            arguments.push("-o");
            arguments.push(text(&[object]));
        }
        arguments
    }

    /// The arguments that make `archive` of `objects`, after the archiver's
    /// own words: `lib.exe`'s spelling for it and `llvm-lib` (whose name,
    /// without an extension and in any case, is `lib` or begins with
    /// `llvm-lib`), `ar`'s for any other.
    pub fn archive_arguments(&self, archive: &str, objects: &[&str]) -> &'static [Text] {
        let name = file_name(self.archiver.words[0]).to_ascii_lowercase();
        let mut stem = name.as_str();
        for end in 1..name.len() {
            if name.as_bytes()[end] == b'.' {
                stem = &name[..end];
            }
        }
        let arguments = list();
        if stem == "lib" || stem.starts_with("llvm-lib") {
            arguments.push("/NOLOGO");
            arguments.push(text(&["/OUT:", archive]));
        } else {
            arguments.push("crs");
            arguments.push(text(&[archive]));
        }
        for object in objects {
            arguments.push(text(&[object]));
        }
        arguments
    }
}

/// The flags chosen for `library`, with `optimisation`, then the user's,
/// then those that keep the objects ordinary machine code whatever the
/// user's say.
fn chosen_flags(
    setup: &Setup,
    library: &Library,
    compiler: Compiler,
    optimisation: Text,
) -> &'static [Text] {
    let runtime = library.uses_cxx_runtime;
    let flags = list();
    let static_crt = has_word(setup.target_features, "crt-static");
    let include = if matches!(compiler.family, Family::Msvc | Family::ClangCl) {
        let crt = if static_crt { "/MT" } else { "/MD" };
        let exceptions = if runtime { "/EHsc" } else { "/EHs-c- /GR-" };
        push_words(flags, text(&["/nologo /std:c++17 ", exceptions]));
        flags.push(optimisation);
        flags.push(crt);
        "/I"
    } else {
        flags.push("-std=c++17");
        flags.push(optimisation);
        // Code for Windows is always position-independent, and MinGW's
        // GCC warns about the flag.
        if !has(setup.triple, "-windows") {
            flags.push("-fPIC");
        }
        if !runtime {
            flags.push("-fno-exceptions");
            flags.push("-fno-rtti");
        }
        // GCC 8, Clang 10 and Apple Clang 12 brought -ffile-prefix-map.
        let since = match compiler.family {
            Family::Gnu => 8,
            Family::Clang => 10,
            Family::AppleClang => 12,
            _ => u32::MAX,
        };
        if compiler.major >= since {
            flags.push(text(&["-ffile-prefix-map=", library.root, "=."]));
            flags.push(text(&["-ffile-prefix-map=", setup.out_dir, "=."]));
        }
        // Clang for an MSVC target links the C runtime that Rust does:
        // the DLL, or the static one with `crt-static`. Clang 16 brought a
        // flag for it; before, the macros and the library's name say it.
        if matches!(compiler.family, Family::Clang) && setup.triple.ends_with("-msvc") {
            let row = 2 * (compiler.major < 16) as usize + static_crt as usize;
            push_words(flags, CLANG_MSVC_RUNTIMES[row]);
        }
        "-I"
    };
    for dir in library.include_dirs {
        flags.push(include);
        flags.push(joined_path(library.root, dir));
    }
    setup.user_flags(flags, list());
    // Archives of LTO objects hold nothing that rustc can link. MSVC's
    // flag is `/GL-`; clang-cl ignores that one and takes Clang's.
    match compiler.family {
        Family::Msvc => flags.push("/GL-"),
        Family::Unknown => {}
        _ => flags.push("-fno-lto"),
    }
    flags
}

/// `CXXSTDLIB` when it is set, else the runtime of the compiler's standard
/// library, else the usual one of the target; MSVC's compiler names its
/// runtime in the objects, so nothing is linked for it.
fn runtime_library(setup: &Setup, library: StandardLibrary) -> Option<Text> {
    if let Some((_, value)) = setup.setting("CXXSTDLIB") {
        let value = trimmed(value);
        return if value.is_empty() { None } else { Some(value) };
    }
    let triple = setup.triple;
    let android = has(triple, "-android");
    let libcxx = if android { "c++_shared" } else { "c++" };
    match library {
        StandardLibrary::Libcxx => Some(libcxx),
        StandardLibrary::Libstdcxx => Some("stdc++"),
        StandardLibrary::Msvc => None,
        StandardLibrary::Unknown if triple.ends_with("-msvc") => None,
        StandardLibrary::Unknown
            if android
                || has(triple, "-apple")
                || has(triple, "-freebsd")
                || has(triple, "-openbsd") =>
        {
            Some(libcxx)
        }
        StandardLibrary::Unknown => Some("stdc++"),
    }
}

/// A file that every C++ compiler preprocesses, whose output names the
/// compiler's family, major version, standard library, pointer size and
/// architecture.
const PROBE: &str = "#include <cstddef>
zorv_probe
#if defined(_MSC_VER) && defined(__clang__)
zorv_clang_msvc __clang_major__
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
#if defined(__SIZEOF_POINTER__)
zorv_pointer __SIZEOF_POINTER__
#elif defined(_WIN64)
zorv_pointer 8
#elif defined(_WIN32)
zorv_pointer 4
#endif
#if defined(__x86_64__) || defined(_M_X64)
zorv_arch_x86_64
#elif defined(__i386__) || defined(_M_IX86)
zorv_arch_x86
#elif defined(__aarch64__) || defined(_M_ARM64)
zorv_arch_aarch64
#elif defined(__arm__) || defined(_M_ARM)
zorv_arch_arm
#elif defined(__riscv) && __riscv_xlen == 64
zorv_arch_riscv64
#elif defined(__riscv)
zorv_arch_riscv32
#elif defined(__powerpc64__)
zorv_arch_powerpc64
#elif defined(__powerpc__)
zorv_arch_powerpc
#elif defined(__s390x__)
zorv_arch_s390x
#elif defined(__loongarch64)
zorv_arch_loongarch64
#endif
";

/// Cargo's names of the architectures the probe tells, each after
/// `zorv_arch_`: a word that no compiler defines as a macro, as it may
/// `i386` or `mips`.
const ARCHES: [&str; 10] = [
    "x86_64",
    "x86",
    "aarch64",
    "arm",
    "riscv64",
    "riscv32",
    "powerpc64",
    "powerpc",
    "s390x",
    "loongarch64",
];

/// The probe's words for the families, each with the number after it, and
/// for the standard libraries. Clang for an MSVC target defines `_MSC_VER`
/// whatever its command line: it is clang-cl by its driver's mode.
const FAMILY_WORDS: [&str; 5] = [
    "zorv_gnu",
    "zorv_clang",
    "zorv_apple_clang",
    "zorv_msvc",
    "zorv_clang_msvc",
];
const FAMILIES: [Family; 5] = [
    Family::Gnu,
    Family::Clang,
    Family::AppleClang,
    Family::Msvc,
    Family::ClangCl,
];
const LIBRARY_WORDS: [&str; 3] = ["zorv_libstdcxx", "zorv_libcxx", "zorv_msvc_stl"];
const LIBRARIES: [StandardLibrary; 3] = [
    StandardLibrary::Libstdcxx,
    StandardLibrary::Libcxx,
    StandardLibrary::Msvc,
];

/// Reads what `PROBE` preprocessed to: the words after `zorv_probe`, as
/// the compiler wrote them with MSVC's command line (`cl_mode`) or GNU's.
pub fn parse_probe(output: &str, cl_mode: bool) -> Compiler {
    let mut compiler = Compiler {
        family: Family::Unknown,
        major: 0,
        library: StandardLibrary::Unknown,
        arch: "",
        pointer_width: 0,
    };
    let words = list();
    push_words(words, output);
    // What follows the last word, when a number should.
    words.push("");
    let mut started = false;
    for index in 0..words.len() - 1 {
        let (word, next) = (words[index], words[index + 1]);
        if !started {
            started = word == "zorv_probe";
            continue;
        }
        for at in 0..FAMILY_WORDS.len() {
            if word == FAMILY_WORDS[at] {
                compiler.family = FAMILIES[at];
                compiler.major = number(next);
            }
        }
        for at in 0..LIBRARY_WORDS.len() {
            if word == LIBRARY_WORDS[at] {
                compiler.library = LIBRARIES[at];
            }
        }
        for arch in &ARCHES {
            if matches!(word.strip_prefix("zorv_arch_"), Some(rest) if rest == *arch) {
                compiler.arch = arch;
            }
        }
        if word == "zorv_pointer" {
            compiler.pointer_width = 8 * number(next);
        }
    }
    if matches!(compiler.family, Family::ClangCl) && !cl_mode {
        compiler.family = Family::Clang;
    }
    compiler
}

/// Whether the compiler takes MSVC's command line, as clang itself decides:
/// by the last `--driver-mode=` among its words and the flags, else by the
/// name of the program (after any wrapper), `cl` or `clang-cl` with any
/// version and extension, in any case.
pub fn cl_mode(compiler: &Tool, flags: &[Text]) -> bool {
    let mut name = "";
    for word in compiler.words {
        if !word.starts_with('-') {
            name = file_name(word);
        }
    }
    let name = name.to_ascii_lowercase();
    let mut cl = name == "cl" || name.starts_with("cl.") || name.starts_with("clang-cl");
    let words = list();
    words.extend_from_slice(compiler.words);
    words.extend_from_slice(flags);
    for word in words.iter() {
        if let Some(mode) = word.strip_prefix("--driver-mode=") {
            cl = mode == "cl";
        }
    }
    cl
}

/// Builds the library and returns the lines cargo must read, or what went
/// wrong.
pub fn build_library(library: &Library, setup: &Setup) -> Result<&'static [Text], Text> {
    let lines = list();
    let settings = ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"];
    for setting in &settings[..3 + library.uses_cxx_runtime as usize] {
        for name in &setup.setting_names(setting) {
            lines.push(text(&["cargo:rerun-if-env-changed=", name]));
        }
    }
    // The paths and sizes of the sources, as the folders list them.
    let sources = list();
    let sizes = numbers();
    let pending = list();
    for dir in library.source_dirs {
        pending.push(joined_path(library.root, dir));
        while let Some(dir) = pending.pop() {
            lines.push(text(&["cargo:rerun-if-changed=", dir]));
            collect_sources(library, dir, pending, sources, sizes, lines)?;
        }
    }

    let out_dir = setup.out_dir;
    let compiler_tool = setup.compiler();
    let probe = joined_path(out_dir, text(&[library.name, "_probe.cc"]));
    write_file(probe, PROBE)?;
    let flags = list();
    let left_out = list();
    setup.user_flags(flags, left_out);
    if !left_out.is_empty() {
        lines.push(text(&[
            "cargo:warning=",
            library.name,
            " leaves out ",
            joined(left_out, " "),
            " of CXXFLAGS: rustc links no runtime of sanitizers or coverage into what it \
             builds with cargo, so code made with them could not be linked",
        ]));
    }
    for word in flags.iter() {
        for row in &WORD_SIZES {
            if word == &row[0] && row[1] != setup.pointer_width {
                let cause = text(&["CXXFLAGS holds `", word, "`, with which the compiler makes"]);
                return Err(wrong_target(setup, library, cause, row[1], ""));
            }
        }
    }
    let cl = cl_mode(&compiler_tool, flags);
    let arguments = list();
    arguments.extend_from_slice(flags);
    arguments.push(if cl { "/E" } else { "-E" });
    arguments.push(if cl { text(&["/Tp", probe]) } else { probe });
    let jobs: &mut Vec<Job> = Box::leak(Box::new(Vec::new()));
    jobs.push((command(compiler_tool.words, arguments), "", ""));
    let output = run_all(jobs, &compiler_tool, setup, library.root)?;
    let compiler = parse_probe(output, cl);
    let width = shown(&compiler.pointer_width);
    if (compiler.pointer_width != 0 && width != setup.pointer_width)
        || (!compiler.arch.is_empty() && !setup.arch.is_empty() && compiler.arch != setup.arch)
    {
        let chosen = list();
        for word in flags.iter() {
            for prefix in &TARGETING {
                if word.starts_with(prefix) {
                    chosen.push(word);
                    break;
                }
            }
        }
        let mut cause = text(&[compiler_tool.described(), " makes"]);
        if !chosen.is_empty() {
            let flags = joined(chosen, " ");
            cause = text(&[
                "CXXFLAGS holds `",
                flags,
                "`, with which the compiler makes",
            ]);
        }
        return Err(wrong_target(setup, library, cause, width, compiler.arch));
    }
    let plan = Plan::new(setup, library, compiler_tool, compiler);

    // Which sources are unoptimised, when cargo asks for that: they compile
    // several times faster than the others, so they make one unit more,
    // which compiles beside them.
    let unoptimised = numbers();
    for source in sources.iter() {
        let mut longest = (0, false);
        for (entry, level) in library.unoptimised {
            let entry = joined_path(library.root, entry);
            let rest = source.strip_prefix(entry).unwrap_or("?");
            if (rest.is_empty() || rest.starts_with('/') || rest.starts_with(MAIN_SEPARATOR))
                && entry.len() > longest.0
            {
                longest = (entry.len(), *level);
            }
        }
        unoptimised.push((longest.1 && setup.opt_level == "0") as usize);
    }
    let (units, unit_of, order, first_unoptimised) =
        unity_units(sources, sizes, unoptimised, setup.jobs);

    jobs.clear();
    let objects = list();
    for unit in 0..units {
        let stem = joined_path(out_dir, text(&[library.name, "_", shown(&unit)]));
        let source = text(&[stem, ".cc"]);
        let mut unity = String::new();
        let mut members = String::new();
        for &index in order.iter() {
            if unit_of[index] != unit {
                continue;
            }
            let file = sources[index];
            members.push_str(text(&[file, "\n"]));
            // No escape works in an `#include`, so the path goes between
            // quotes, or between angle brackets when it holds a quote
            // (either opens an absolute path without a search).
            let quoted = !has(file, "\"");
            if has(file, "\n") || (!quoted && has(file, ">")) {
                return Err(text(&[
                    "cannot compile \"",
                    file,
                    "\": no `#include` can name a path with a line break, or with both `\"` \
                     and `>`; build from a folder whose path has neither",
                ]));
            }
            let (open, close) = if quoted { ("\"", "\"\n") } else { ("<", ">\n") };
            unity.push_str(text(&["#include ", open, file, close]));
        }
        write_file(source, &unity)?;
        let object = text(&[stem, ".", plan.object_extension]);
        let arguments = plan.compile_arguments(unit >= first_unoptimised, source, object);
        jobs.push((
            command(plan.compiler.words, arguments),
            kept(members),
            object,
        ));
        objects.push(object);
    }
    run_all(jobs, &plan.compiler, setup, library.root)?;

    let archive = joined_path(out_dir, plan.archive_name);
    let arguments = plan.archive_arguments(archive, objects);
    jobs.clear();
    jobs.push((command(plan.archiver.words, arguments), "", archive));
    run_all(jobs, &plan.archiver, setup, library.root)?;

    lines.push(text(&["cargo:rustc-link-search=native=", out_dir]));
    lines.push(text(&["cargo:rustc-link-lib=static=", library.name]));
    if let Some(runtime) = plan.runtime {
        lines.push(text(&["cargo:rustc-link-lib=", runtime]));
    }
    Ok(lines)
}

/// The message when what `cause` says makes code with `width`-bit
/// pointers, or for `arch`, which the library cannot be linked with.
fn wrong_target(setup: &Setup, library: &Library, cause: &str, width: &str, arch: &str) -> Text {
    let [by_triple, _, by_machine, _] = setup.setting_names("CXXFLAGS");
    let mut made = text(&[width, "-bit pointers"]);
    if !arch.is_empty() {
        made = text(&["code for ", arch, " with ", made]);
    }
    let mut needed = text(&[setup.pointer_width, "-bit pointers"]);
    if !setup.arch.is_empty() {
        needed = text(&["code for ", setup.arch, " with ", needed]);
    }
    text(&[
        cause,
        " ",
        made,
        "; yet ",
        library.name,
        " is linked into code for ",
        setup.triple,
        " (into rustc, for a proc macro), which needs ",
        needed,
        ". Give this machine flags of its own with ",
        by_triple,
        " or ",
        by_machine,
        ".",
    ])
}

/// The most translation units the sources are compiled as.
const MAX_UNITS: usize = 4;

/// Shares the sources out among translation units, each of which includes
/// its sources one after the other: a unit per job, up to `MAX_UNITS`, of
/// which the `unoptimised` ones, if any, take one (with a single job, the
/// two kinds still make two units). Every unit compiles again
/// the headers and the inline functions its sources share, so a few large
/// units build faster than a unit per file; the largest files go first,
/// each to the unit with the fewest bytes. Returns how many units there
/// are, the unit of each source, the sources in the order they go (largest
/// first, in the order of their paths among equals, so that the units are
/// the same on every machine), and the first unit of
/// unoptimised sources.
fn unity_units(
    paths: &[Text],
    sizes: &[usize],
    unoptimised: &[usize],
    jobs: usize,
) -> (usize, &'static [usize], &'static [usize], usize) {
    let count = sizes.len();
    let mut counts = [0, 0];
    for index in 0..count {
        counts[unoptimised[index]] += 1;
    }
    // A unit per job, but the one of the unoptimised sources, and at least
    // one, as long as there are sources for it.
    let separate = (counts[1] > 0) as usize;
    let mut optimised_units = 1;
    if jobs > separate + 1 {
        optimised_units = jobs - separate;
    }
    if optimised_units > MAX_UNITS - separate {
        optimised_units = MAX_UNITS - separate;
    }
    if optimised_units > counts[0] {
        optimised_units = counts[0];
    }
    if optimised_units == 0 && separate == 0 {
        optimised_units = 1;
    }
    let units = optimised_units + separate;
    // The largest source not yet placed goes next.
    let order = numbers();
    let unit_of = numbers();
    for _ in 0..count {
        unit_of.push(units);
    }
    for _ in 0..count {
        let mut next = count;
        for index in 0..count {
            if unit_of[index] == units
                && (next == count
                    || sizes[index] > sizes[next]
                    || (sizes[index] == sizes[next] && paths[index] < paths[next]))
            {
                next = index;
            }
        }
        unit_of[next] = 0;
        order.push(next);
    }
    let load = numbers();
    for _ in 0..units {
        load.push(0);
    }
    for at in 0..count {
        let index = order[at];
        let (first, end) = if unoptimised[index] == 1 {
            (optimised_units, units)
        } else {
            (0, optimised_units)
        };
        let mut lightest = first;
        for unit in first..end {
            if load[unit] < load[lightest] {
                lightest = unit;
            }
        }
        unit_of[index] = lightest;
        load[lightest] += sizes[index];
    }
    (units, unit_of, order, optimised_units)
}

/// Reads the folder `dir`: adds its subfolders but `testing` to `pending`,
/// its `.cc` sources to `sources`, with their
/// sizes, and a line that reruns the build for each of its `.cc` and `.h`
/// files, but the unit tests and the `Library::excluded` files.
fn collect_sources(
    library: &Library,
    dir: Text,
    pending: &mut Vec<Text>,
    sources: &mut Vec<Text>,
    sizes: &mut Vec<usize>,
    lines: &mut Vec<Text>,
) -> Result<(), Text> {
    // Like the texts, what the folder lists is never dropped.
    let mut entries = ManuallyDrop::new(fs::read_dir(dir));
    let entries = match &mut *entries {
        Ok(entries) => entries,
        Err(error) => return Err(text(&["cannot read ", dir, ": ", error_text(error)])),
    };
    for entry in entries {
        let entry = ManuallyDrop::new(entry);
        let Ok(entry) = &*entry else {
            continue;
        };
        let name = ManuallyDrop::new(entry.file_name());
        let Some(name) = name.to_str() else {
            continue;
        };
        let path = joined_path(dir, name);
        let meta = ManuallyDrop::new(fs::metadata(path));
        let Ok(meta) = &*meta else {
            continue;
        };
        if meta.is_dir() {
            if name != "testing" {
                pending.push(path);
            }
            continue;
        }
        let source = name.ends_with(".cc");
        let mut wanted = (source || name.ends_with(".h")) && !name.ends_with("_test.cc");
        for file in library.excluded {
            wanted = wanted && joined_path(library.root, file) != path;
        }
        if wanted {
            lines.push(text(&["cargo:rerun-if-changed=", path]));
        }
        if wanted && source {
            sources.push(path);
            sizes.push(meta.len() as usize);
        }
    }
    Ok(())
}

/// A new list. Like the texts, the lists of a build are kept until the
/// build script ends.
fn list() -> &'static mut Vec<Text> {
    Box::leak(Box::new(Vec::new()))
}

fn numbers() -> &'static mut Vec<usize> {
    Box::leak(Box::new(Vec::new()))
}

/// The parts one after the other.
fn text(parts: &[&str]) -> Text {
    let mut text = String::new();
    for part in parts {
        text.push_str(part);
    }
    kept(text)
}

/// The text, kept until the build script ends.
fn kept(text: String) -> Text {
    Box::leak(Box::new(text))
}

/// `dir`, then `name` in it.
fn joined_path(dir: &str, name: &str) -> Text {
    let separator = if file_name(dir).is_empty() {
        ""
    } else {
        MAIN_SEPARATOR_STR
    };
    text(&[dir, separator, name])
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

/// Whether `word` is one of the comma-separated words of `list`.
fn has_word(list: &str, word: &str) -> bool {
    let list = list.as_bytes();
    let mut start = 0;
    for end in 0..list.len() + 1 {
        if end == list.len() || list[end] == b',' {
            if &list[start..end] == word.as_bytes() {
                return true;
            }
            start = end + 1;
        }
    }
    false
}

/// Whether `part` is somewhere in `text`.
fn has(text: &str, part: &str) -> bool {
    let text = text.as_bytes();
    for start in 0..text.len() {
        if text[start..].starts_with(part.as_bytes()) {
            return true;
        }
    }
    part.is_empty()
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

/// Adds the lines of `text`.
fn push_lines(lines: &mut Vec<Text>, text: Text) {
    let bytes = text.as_bytes();
    let mut start = 0;
    for end in 0..bytes.len() + 1 {
        if end == bytes.len() || bytes[end] == b'\n' {
            lines.push(&text[start..end]);
            start = end + 1;
        }
    }
}

/// Adds the words of a variable's value, which spaces, tabs and line
/// breaks separate.
fn push_words(words: &mut Vec<Text>, value: &str) {
    let bytes = value.as_bytes();
    let mut start = 0;
    for end in 0..bytes.len() + 1 {
        if end == bytes.len() || bytes[end].is_ascii_whitespace() {
            if end > start {
                words.push(text(&[&value[start..end]]));
            }
            start = end + 1;
        }
    }
}

fn joined(words: &[&str], separator: &str) -> Text {
    let mut text = String::new();
    for word in words {
        if !text.is_empty() {
            text.push_str(separator);
        }
        text.push_str(word);
    }
    kept(text)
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
            .saturating_add((digit - b'0') as u32);
    }
    value
}

/// What a value's `Display` says.
fn shown(value: &dyn std::fmt::Display) -> Text {
    kept(value.to_string())
}

/// What an error says. Through a `dyn Display` its drop code would be
/// compiled too.
fn error_text(error: &std::io::Error) -> Text {
    kept(error.to_string())
}

fn write_file(path: Text, text: &str) -> Result<(), Text> {
    match fs::write(path, text) {
        Ok(()) => Ok(()),
        Err(error) => {
            let error = ManuallyDrop::new(error);
            Err(self::text(&[
                "cannot write ",
                path,
                ": ",
                error_text(&error),
            ]))
        }
    }
}

/// Whether `path` names a file (or a link to one). Like the errors of the
/// file system, what it learns is never dropped.
fn is_file(path: &str) -> bool {
    match &*ManuallyDrop::new(fs::metadata(path)) {
        Ok(meta) => meta.is_file(),
        Err(_) => false,
    }
}

/// The command that runs `words`, the program and its first arguments,
/// with `arguments`.
/// The command is never dropped: like every text, it lasts until the build
/// script ends.
fn command(words: &[Text], arguments: &[Text]) -> ManuallyDrop<Command> {
    let mut command = ManuallyDrop::new(Command::new(words[0]));
    command.args(&words[1..]).args(arguments);
    command
}

impl Tool {
    /// The program as a message names it, with the variable that chose it.
    fn described(&self) -> Text {
        match self.variable {
            Some(variable) => text(&["`", joined(self.words, " "), "` (from ", variable, ")"]),
            None => text(&["`", self.words[0], "`"]),
        }
    }
}

/// A command to run, the sources it compiles (a line each) and the file it
/// makes, which a failure names; none of either for the probe, whose
/// standard output is what it makes.
type Job = (ManuallyDrop<Command>, Text, Text);

/// A job that runs: its child, what it has written so far to its standard
/// output and error, the index of the job, and whether it has ended. Like
/// the texts, the children are never dropped.
type Running = (ManuallyDrop<Child>, Vec<u8>, Vec<u8>, usize, bool);

/// Runs the jobs at once and returns the probe's standard output, if it
/// ran. Each job's output goes to the build's once it ends, but the
/// probe's standard output. When one fails, the others are stopped before
/// the error returns; when the build is interrupted, or cargo has gone
/// away, every one is stopped and the build script ends.
fn run_all(jobs: &mut [Job], tool: &Tool, setup: &Setup, root: &str) -> Result<Text, Text> {
    let mut running: ManuallyDrop<Vec<Running>> = ManuallyDrop::new(Vec::new());
    let running = &mut *running;
    let mut output = "";
    for index in 0..jobs.len() {
        end_if_interrupted(running);
        let job = &mut jobs[index];
        // What a job makes is there only when this run made it.
        forget(fs::remove_file(job.2));
        let command = &mut job.0;
        command.stdin(Stdio::null());
        command.stdout(Stdio::piped());
        command.stderr(Stdio::piped());
        in_own_process_group(command);
        let (out, err) = (Vec::new(), Vec::new());
        match command.spawn() {
            Ok(child) => running.push((ManuallyDrop::new(child), out, err, index, false)),
            Err(error) => {
                let error = ManuallyDrop::new(error);
                stop_all(running);
                return Err(cannot_run(tool, setup, &error));
            }
        }
    }
    let mut left = running.len();
    while left > 0 {
        end_if_interrupted(running);
        let mut finished = false;
        for position in 0..running.len() {
            let job = &mut running[position];
            if job.4 {
                continue;
            }
            read_waiting(job);
            let status = ManuallyDrop::new(job.0.try_wait());
            if let Ok(None) = *status {
                continue;
            }
            finished = true;
            job.4 = true;
            left -= 1;
            // What the child wrote before it ended is in the pipes now.
            read_waiting(job);
            let (_, sources, made) = &jobs[job.3];
            let mut log = [collected(&job.1), collected(&job.2)];
            if made.is_empty() {
                output = log[0];
                log[0] = "";
            }
            (setup.show)(log[0]);
            (setup.show)(log[1]);
            // Why the job failed, if it did.
            let failed = match &*status {
                Ok(Some(status)) if !status.success() => shown(status),
                Ok(_) if !made.is_empty() && !is_file(made) => {
                    text(&["exit status: 0, yet it wrote no ", file_name(made)])
                }
                Ok(_) => continue,
                Err(error) => error_text(error),
            };
            stop_all(running);
            let log = text(&[log[0], log[1], if made.is_empty() { output } else { "" }]);
            return Err(failure(tool, sources, made, root, failed, log));
        }
        if !finished {
            sleep(Duration::from_millis(10));
        }
    }
    Ok(output)
}

/// Reads what a child's standard output and error hold now, without
/// waiting for more, so that no pipe fills while the others are read. The
/// output stays in memory, which a full disk cannot take.
fn read_waiting(job: &mut Running) {
    read_stream(&mut job.0, false, &mut job.1);
    read_stream(&mut job.0, true, &mut job.2);
}

/// Reads what the child's standard error, or output, holds now into
/// `bytes`.
fn read_stream(child: &mut Child, error: bool, bytes: &mut Vec<u8>) {
    let mut buffer = [0u8; 4096];
    loop {
        let result = match (error, &mut child.stdout, &mut child.stderr) {
            (false, Some(stream), _) if ready(stream) => stream.read(&mut buffer),
            (true, _, Some(stream)) if ready(stream) => stream.read(&mut buffer),
            _ => return,
        };
        // At the stream's end, or after an error (an interrupt among them),
        // the next wake reads again, or learns the same.
        match *ManuallyDrop::new(result) {
            Ok(read) if read > 0 => bytes.extend_from_slice(&buffer[..read]),
            _ => return,
        }
    }
}

/// Whether a read of the pipe would not wait: it holds something, or has
/// ended or failed, which the read learns.
#[cfg(unix)]
fn ready(stream: &impl std::os::fd::AsRawFd) -> bool {
    #[repr(C)]
    struct PollFd {
        fd: i32,
        events: i16,
        revents: i16,
    }
    #[cfg(any(target_os = "linux", target_os = "android"))]
    type Count = std::ffi::c_ulong;
    #[cfg(not(any(target_os = "linux", target_os = "android")))]
    type Count = std::ffi::c_uint;
    extern "C" {
        fn poll(fds: *mut PollFd, count: Count, timeout: i32) -> i32;
    }
    const POLLIN: i16 = 0x1;
    let mut entry = PollFd {
        fd: stream.as_raw_fd(),
        events: POLLIN,
        revents: 0,
    };
    // SAFETY: `poll` reads and writes the one entry it is given, and waits
    // for nothing with a timeout of 0.
    unsafe { poll(&mut entry, 1, 0) > 0 }
}

#[cfg(windows)]
fn ready(stream: &impl std::os::windows::io::AsRawHandle) -> bool {
    #[link(name = "kernel32")]
    extern "system" {
        fn PeekNamedPipe(
            pipe: *mut std::ffi::c_void,
            buffer: *mut std::ffi::c_void,
            size: u32,
            read: *mut u32,
            available: *mut u32,
            left: *mut u32,
        ) -> i32;
    }
    let mut available = 0u32;
    let null: *mut std::ffi::c_void = std::ptr::null_mut();
    // SAFETY: the pipe is the child's, open while the child is held;
    // `PeekNamedPipe` copies nothing with no buffer and writes only
    // `available`. A pipe whose writer has gone fails: a read would learn
    // of its end, and there is nothing more to read.
    let peeked = unsafe {
        PeekNamedPipe(
            stream.as_raw_handle(),
            null,
            0,
            null.cast(),
            &mut available,
            null.cast(),
        )
    };
    peeked != 0 && available != 0
}

/// What a child wrote to a stream.
fn collected(bytes: &[u8]) -> Text {
    kept(String::from_utf8_lossy(bytes).into_owned())
}

/// Stops every child and ends the build script if it was interrupted or
/// cargo has gone away: the children are in process groups of their own,
/// which neither the terminal's interrupt nor cargo's end reaches.
fn end_if_interrupted(running: &mut [Running]) {
    if let Some(cause) = interruption::cause() {
        stop_all(running);
        interruption::end(cause);
    }
}

/// Passes a compiler's output on to cargo. Cargo may have gone away, so
/// nobody may read it: that is no reason to fail.
fn show(text: &str) {
    forget(std::io::stderr().write_all(text.as_bytes()));
}

/// The message of a failed job, which compiled `sources` or made `made`
/// (the probe: neither): what it built, the status and the first error
/// line of its output.
fn failure(tool: &Tool, sources: Text, made: Text, root: &str, status: Text, log: Text) -> Text {
    let error = first_error_line(log);
    let described = tool.described();
    if made.is_empty() {
        return text(&[
            described,
            " cannot preprocess a test file (",
            status,
            "): ",
            error,
        ]);
    }
    // The source the error is in, or else every source of the unit.
    let names = list();
    let lines = list();
    push_lines(lines, sources);
    for source in lines.iter() {
        if source.is_empty() {
            continue;
        }
        let mut shown = source.strip_prefix(root).unwrap_or(source);
        if shown.starts_with('/') || shown.starts_with(MAIN_SEPARATOR) {
            shown = &shown[1..];
        }
        if error.starts_with(source) {
            names.clear();
            names.push(shown);
            break;
        }
        names.push(shown);
    }
    if names.is_empty() {
        names.push(made);
    }
    let what = joined(names, ", ");
    text(&[
        "building ",
        what,
        " with ",
        described,
        " failed (",
        status,
        "): ",
        error,
    ])
}

/// The first line that reports an error, else the first line.
pub fn first_error_line(log: &str) -> &str {
    let words = list();
    let mut first = "";
    let bytes = log.as_bytes();
    let mut start = 0;
    for end in 0..bytes.len() + 1 {
        if end < bytes.len() && bytes[end] != b'\n' {
            continue;
        }
        let line = trimmed(&log[start..end]);
        start = end + 1;
        words.clear();
        push_words(words, line);
        // A word that begins with `error`: `error:` for GCC and Clang,
        // `error C2065:` for MSVC.
        for word in words.iter() {
            if word.starts_with("error") {
                return line;
            }
        }
        if first.is_empty() {
            first = line;
        }
    }
    if first.is_empty() {
        "(no output)"
    } else {
        first
    }
}

/// The message when `tool` cannot start: which variable chose it, or that
/// it is the default, and what provides one on the build machine.
pub fn cannot_run(tool: &Tool, setup: &Setup, error: &std::io::Error) -> Text {
    let [by_triple, by_triple_underscored, by_machine, plain] = setup.setting_names(tool.setting);
    let program = tool.words[0];
    let chosen = match tool.variable {
        Some(variable) => text(&["`", program, "`, which ", variable, " names,"]),
        None => text(&[
            "`",
            program,
            "`, the default when none of ",
            by_triple,
            ", ",
            by_triple_underscored,
            ", ",
            by_machine,
            ", ",
            plain,
            " is set,",
        ]),
    };
    if !not_found(error) {
        return text(&["cannot run ", chosen, ": ", error_text(error)]);
    }
    text(&[
        &(setup.variables)("CARGO_PKG_NAME").unwrap_or_default(),
        " compiles C++ and needs a C++17 compiler and an archiver; ",
        chosen,
        " was not found. ",
        install_hint(setup, tool.setting == "AR"),
        " Or name one with ",
        by_machine,
        ", ",
        by_triple,
        " or ",
        plain,
        ".",
    ])
}

/// Whether the program to run was not found: `ENOENT`, the same on every
/// Unix.
#[cfg(unix)]
fn not_found(error: &std::io::Error) -> bool {
    matches!(error.raw_os_error(), Some(2))
}

#[cfg(not(unix))]
fn not_found(error: &std::io::Error) -> bool {
    error.kind() == std::io::ErrorKind::NotFound
}

/// What to install for a C++ toolchain on the machine cargo runs on: the
/// hint of the first row of `INSTALL_HINTS` that matches.
pub fn install_hint(setup: &Setup, archiver: bool) -> Text {
    for row in &INSTALL_HINTS {
        if setup.triple.ends_with(row[0])
            && has(setup.host, row[1])
            && (row[2].is_empty() || archiver)
        {
            return row[3];
        }
    }
    ""
}

/// The end of the target's triple, a part of the host's, `ar` for a row of
/// the archiver alone, and what to install.
const INSTALL_HINTS: [[&str; 4]; 10] = [
    ["", "-msvc", "", VISUAL_STUDIO],
    ["-msvc", "", "", VISUAL_STUDIO],
    [
        "-windows-gnullvm",
        "",
        "",
        "Install llvm-mingw (github.com/mstorsjo/llvm-mingw, or MSYS2's \
         `pacman -S mingw-w64-clang-x86_64-clang`), whose clang++ and llvm-ar build for the \
         gnullvm targets, and put its bin folder on PATH.",
    ],
    [
        "",
        "-windows",
        "",
        "Install MinGW-w64, as MSYS2's `pacman -S mingw-w64-ucrt-x86_64-gcc`, and put its bin \
         folder on PATH.",
    ],
    [
        "-windows-gnu",
        "-linux",
        "",
        "Install MinGW-w64 (on Debian or Ubuntu: `apt-get install g++-mingw-w64`).",
    ],
    [
        "",
        "-apple",
        "",
        "Install Apple's command line tools: `xcode-select --install`.",
    ],
    [
        "",
        "-linux",
        "ar",
        "Install binutils (on Debian or Ubuntu: `apt-get install binutils`; on Fedora: \
         `dnf install binutils`; on Alpine: `apk add binutils`).",
    ],
    [
        "",
        "-linux",
        "",
        "Install one (on Debian or Ubuntu: `apt-get install g++`; on Fedora: \
         `dnf install gcc-c++`; on Alpine: `apk add g++`; on Arch: `pacman -S gcc`).",
    ],
    [
        "",
        "bsd",
        "",
        "Install one with the system's packages, as `pkg install llvm` or `pkg_add g++`.",
    ],
    ["", "", "", "Install a C++17 compiler and its archiver."],
];

const VISUAL_STUDIO: &str = "Install Visual Studio or its Build Tools with the C++ workload, \
                             and build from its Developer Command Prompt, which puts cl.exe and \
                             lib.exe on PATH.";

/// Puts the command in a process group of its own, so that stopping it
/// stops the compiler's own children too (GCC's driver runs `cc1plus`).
#[cfg(unix)]
fn in_own_process_group(command: &mut Command) {
    use std::os::unix::process::CommandExt;
    command.process_group(0);
}

#[cfg(not(unix))]
fn in_own_process_group(_: &mut Command) {}

/// Stops the jobs that have not ended.
fn stop_all(running: &mut [Running]) {
    for position in 0..running.len() {
        let job = &mut running[position];
        if !job.4 {
            job.4 = true;
            stop(&mut job.0);
        }
    }
}

#[cfg(unix)]
fn stop(child: &mut Child) {
    extern "C" {
        fn kill(pid: i32, signal: i32) -> i32;
    }
    const SIGTERM: i32 = 15;
    // SAFETY: `kill` takes any values; a negative pid names the process
    // group that `in_own_process_group` made, which the child leads until
    // it is reaped below.
    unsafe {
        kill(-(child.id() as i32), SIGTERM);
    }
    forget(child.wait());
}

#[cfg(not(unix))]
fn stop(child: &mut Child) {
    forget(child.kill());
    forget(child.wait());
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
            for &number in &SIGNALS {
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
