//! The build logic that both build scripts include: the commands each
//! toolchain gets, as tables (most of those toolchains cannot run here),
//! and builds of a small library with this machine's GNU and Clang
//! compilers, through wrappers, with the user's flags, and when things go
//! wrong.

// The builds run shell scripts as compilers.
#![cfg(unix)]

// `build` and `Setup::from_cargo` read cargo's environment and serve the
// build scripts only.
#[allow(dead_code)]
#[path = "../tools/cxx_library.rs"]
mod cxx_library;

use std::collections::HashMap;
use std::fs;
use std::os::unix::fs::PermissionsExt;
use std::os::unix::process::CommandExt;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};
use std::time::{Duration, Instant};

use cxx_library::{
    build_library, first_error_line, parse_probe, Compiler, Family, Library, Plan, Setup,
    StandardLibrary,
};

const LINUX: &str = "x86_64-unknown-linux-gnu";

fn compiler(family: Family, major: u32, library: StandardLibrary) -> Compiler {
    Compiler {
        family,
        major,
        library,
        arch: "",
        pointer_width: 0,
    }
}

/// A text kept for the rest of the run, as the build logic keeps its own.
fn kept(text: &str) -> &'static str {
    Box::leak(text.to_owned().into_boxed_str())
}

fn lookup(variables: &[(&str, &str)]) -> impl Fn(&str) -> Option<String> {
    let map: HashMap<String, String> = variables
        .iter()
        .map(|(name, value)| (name.to_string(), value.to_string()))
        .collect();
    move |name: &str| map.get(name).cloned()
}

fn setup<'a>(
    triple: &str,
    host: &str,
    opt_level: &str,
    target_features: &str,
    variables: &'a dyn Fn(&str) -> Option<String>,
    out_dir: &Path,
) -> Setup<'a> {
    Setup {
        out_dir: kept(out_dir.to_str().unwrap()),
        triple: kept(triple),
        host: kept(host),
        jobs: 2,
        opt_level: kept(opt_level),
        target_features: kept(target_features),
        arch: "x86_64",
        pointer_width: "64",
        variables,
        // The test's own output, which the test harness shows only for a
        // test that fails.
        show: &|output| eprint!("{output}"),
    }
}

struct CommandRow {
    toolchain: &'static str,
    triple: &'static str,
    host: &'static str,
    compiler: Compiler,
    opt_level: &'static str,
    target_features: &'static str,
    variables: &'static [(&'static str, &'static str)],
    /// The compile of a library without the C++ runtime, such as the core.
    compile: &'static str,
    /// The optimisation that replaces the compile's for the library's
    /// unoptimised sources.
    unoptimised: &'static str,
    archive: &'static str,
    /// What a library that uses the C++ runtime links, such as the viewer.
    runtime: Option<&'static str>,
}

/// A library `core` of the checkout `/r`, with headers in `/r/src`.
fn library(uses_cxx_runtime: bool) -> Library<'static> {
    Library {
        name: "core",
        root: "/r",
        source_dirs: &[],
        excluded: &[],
        unoptimised: &[],
        include_dirs: &["src"],
        uses_cxx_runtime,
    }
}

/// Each command as it is run, for `library` built in `/o`, one unit
/// `/o/u.cc`. A library that uses the C++ runtime gets the same commands
/// but with exceptions and RTTI, and links the runtime; one without it
/// links nothing more. A unit of unoptimised sources gets the same compile
/// with the row's other optimisation: `-O0` (`/Od`) for `OPT_LEVEL=0`.
#[test]
fn each_toolchain_gets_its_own_commands() {
    let gnu12 = compiler(Family::Gnu, 12, StandardLibrary::Libstdcxx);
    let rows = [
        CommandRow {
            toolchain: "GNU on Linux, nothing set, as a dependency (OPT_LEVEL=0)",
            triple: LINUX,
            host: LINUX,
            compiler: gnu12,
            opt_level: "0",
            target_features: "",
            variables: &[],
            compile: "c++ -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("stdc++"),
        },
        CommandRow {
            toolchain: "GNU on Linux at OPT_LEVEL=1: every source at -O1",
            triple: LINUX,
            host: LINUX,
            compiler: gnu12,
            opt_level: "1",
            target_features: "",
            variables: &[],
            compile: "c++ -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O1",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("stdc++"),
        },
        CommandRow {
            toolchain: "Clang on Linux with libc++ and -O0 from the user, after ours",
            triple: LINUX,
            host: LINUX,
            compiler: compiler(Family::Clang, 14, StandardLibrary::Libcxx),
            opt_level: "0",
            target_features: "",
            variables: &[
                ("HOST_CXX", "clang++"),
                ("HOST_CXXFLAGS", "-stdlib=libc++  -O0"),
            ],
            compile: "clang++ -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti \
                      -ffile-prefix-map=/r=. -ffile-prefix-map=/o=. -I /r/src -stdlib=libc++ -O0 \
                      -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("c++"),
        },
        CommandRow {
            toolchain: "the triple's variables before HOST_, HOST_ before the plain ones",
            triple: LINUX,
            host: LINUX,
            compiler: gnu12,
            opt_level: "0",
            target_features: "",
            variables: &[
                ("CXX_x86_64-unknown-linux-gnu", "g++-12"),
                ("CXX_x86_64_unknown_linux_gnu", "g++-11"),
                ("HOST_CXX", "g++-10"),
                ("CXX", "g++-9"),
                ("CXXFLAGS_x86_64_unknown_linux_gnu", "-DBY_TRIPLE"),
                ("HOST_CXXFLAGS", "-DBY_HOST"),
                ("CXXFLAGS", "-DPLAIN"),
                ("HOST_AR", "gcc-ar-12"),
                ("AR", "ar"),
                ("CXXSTDLIB", "stdc++_pic"),
            ],
            compile: "g++-12 -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti \
                      -ffile-prefix-map=/r=. -ffile-prefix-map=/o=. -I /r/src -DBY_TRIPLE -fno-lto -c \
                      /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "gcc-ar-12 crs /o/libcore.a /o/u.o",
            runtime: Some("stdc++_pic"),
        },
        CommandRow {
            toolchain: "a wrapper before the compiler, and no C++ runtime to link",
            triple: LINUX,
            host: LINUX,
            compiler: gnu12,
            opt_level: "0",
            target_features: "",
            variables: &[("HOST_CXX", "sccache c++"), ("CXXSTDLIB", "")],
            compile: "sccache c++ -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti \
                      -ffile-prefix-map=/r=. -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o \
                      /o/u.o",
            unoptimised: "-O0",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: None,
        },
        CommandRow {
            toolchain: "a blank CXXSTDLIB, which hides the plain one, links no runtime",
            triple: LINUX,
            host: LINUX,
            compiler: gnu12,
            opt_level: "0",
            target_features: "",
            variables: &[("HOST_CXXSTDLIB", " "), ("CXXSTDLIB", "c++")],
            compile: "c++ -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: None,
        },
        CommandRow {
            toolchain: "a CXXSTDLIB with spaces around its name",
            triple: LINUX,
            host: LINUX,
            compiler: gnu12,
            opt_level: "0",
            target_features: "",
            variables: &[("CXXSTDLIB", " c++ ")],
            compile: "c++ -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("c++"),
        },
        CommandRow {
            toolchain: "GCC 7, which lacks -ffile-prefix-map, in a release build",
            triple: LINUX,
            host: LINUX,
            compiler: compiler(Family::Gnu, 7, StandardLibrary::Libstdcxx),
            opt_level: "3",
            target_features: "",
            variables: &[],
            compile: "c++ -std=c++17 -O2 -fPIC -fno-exceptions -fno-rtti -I /r/src -fno-lto -c /o/u.cc -o \
                      /o/u.o",
            unoptimised: "-O2",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("stdc++"),
        },
        CommandRow {
            toolchain: "Clang 9, which lacks -ffile-prefix-map, optimising for size",
            triple: LINUX,
            host: LINUX,
            compiler: compiler(Family::Clang, 9, StandardLibrary::Libstdcxx),
            opt_level: "z",
            target_features: "",
            variables: &[],
            compile: "c++ -std=c++17 -Oz -fPIC -fno-exceptions -fno-rtti -I /r/src -fno-lto -c /o/u.cc -o \
                      /o/u.o",
            unoptimised: "-Oz",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("stdc++"),
        },
        CommandRow {
            toolchain: "an unknown compiler gets only the flags every GNU-like one takes",
            triple: "x86_64-unknown-freebsd",
            host: "x86_64-unknown-freebsd",
            compiler: compiler(Family::Unknown, 0, StandardLibrary::Unknown),
            opt_level: "s",
            target_features: "",
            variables: &[],
            compile: "c++ -std=c++17 -Os -fPIC -fno-exceptions -fno-rtti -I /r/src -c /o/u.cc -o \
                      /o/u.o",
            unoptimised: "-Os",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("c++"),
        },
        CommandRow {
            toolchain: "Apple Clang, libc++",
            triple: "aarch64-apple-darwin",
            host: "aarch64-apple-darwin",
            compiler: compiler(Family::AppleClang, 15, StandardLibrary::Libcxx),
            opt_level: "0",
            target_features: "",
            variables: &[],
            compile: "c++ -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("c++"),
        },
        CommandRow {
            toolchain: "Clang for Android, libc++ as a shared library",
            triple: "aarch64-linux-android",
            host: "aarch64-linux-android",
            compiler: compiler(Family::Clang, 17, StandardLibrary::Libcxx),
            opt_level: "0",
            target_features: "",
            variables: &[],
            compile: "c++ -std=c++17 -O1 -fPIC -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("c++_shared"),
        },
        CommandRow {
            toolchain: "MinGW on Windows: no -fPIC",
            triple: "x86_64-pc-windows-gnu",
            host: "x86_64-pc-windows-gnu",
            compiler: compiler(Family::Gnu, 13, StandardLibrary::Libstdcxx),
            opt_level: "0",
            target_features: "",
            variables: &[],
            compile: "c++ -std=c++17 -O1 -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "ar crs /o/libcore.a /o/u.o",
            runtime: Some("stdc++"),
        },
        CommandRow {
            toolchain: "MinGW from Linux: the cross tools, and TARGET_ instead of HOST_",
            triple: "x86_64-pc-windows-gnu",
            host: LINUX,
            compiler: compiler(Family::Gnu, 12, StandardLibrary::Libstdcxx),
            opt_level: "0",
            target_features: "",
            variables: &[
                ("TARGET_CXXFLAGS", "-DFOR_TARGET"),
                ("HOST_CXXFLAGS", "-DFOR_HOST"),
            ],
            compile: "x86_64-w64-mingw32-g++ -std=c++17 -O1 -fno-exceptions -fno-rtti \
                      -ffile-prefix-map=/r=. -ffile-prefix-map=/o=. -I /r/src -DFOR_TARGET -fno-lto -c \
                      /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "x86_64-w64-mingw32-ar crs /o/libcore.a /o/u.o",
            runtime: Some("stdc++"),
        },
        CommandRow {
            toolchain: "MSVC's cl.exe and lib.exe, the C runtime as a DLL",
            triple: "x86_64-pc-windows-msvc",
            host: "x86_64-pc-windows-msvc",
            compiler: compiler(Family::Msvc, 1938, StandardLibrary::Msvc),
            opt_level: "0",
            target_features: "fxsr,sse,sse2",
            variables: &[],
            compile: "cl.exe /nologo /std:c++17 /EHs-c- /GR- /O1 /MD /I /r/src /GL- /c /Tp/o/u.cc \
                      /Fo/o/u.obj",
            unoptimised: "/Od",
            archive: "lib.exe /NOLOGO /OUT:/o/core.lib /o/u.obj",
            runtime: None,
        },
        CommandRow {
            toolchain: "MSVC with a static C runtime, in a release build, with user flags",
            triple: "x86_64-pc-windows-msvc",
            host: "x86_64-pc-windows-msvc",
            compiler: compiler(Family::Msvc, 1938, StandardLibrary::Msvc),
            opt_level: "3",
            target_features: "crt-static,fxsr",
            variables: &[("CXXFLAGS", "/W4")],
            compile: "cl.exe /nologo /std:c++17 /EHs-c- /GR- /O2 /MT /I /r/src /W4 /GL- /c /Tp/o/u.cc \
                      /Fo/o/u.obj",
            unoptimised: "/O2",
            archive: "lib.exe /NOLOGO /OUT:/o/core.lib /o/u.obj",
            runtime: None,
        },
        CommandRow {
            toolchain: "clang++ 14 for MSVC: GNU flags, and the C runtime as a DLL",
            triple: "x86_64-pc-windows-msvc",
            host: "x86_64-pc-windows-msvc",
            compiler: compiler(Family::Clang, 14, StandardLibrary::Msvc),
            opt_level: "0",
            target_features: "",
            variables: &[("CXX", "clang++")],
            compile: "clang++ -std=c++17 -O1 -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -D_MT -D_DLL -Xclang --dependent-lib=msvcrt \
                      -I /r/src -fno-lto -c /o/u.cc -o /o/u.obj",
            unoptimised: "-O0",
            archive: "lib.exe /NOLOGO /OUT:/o/core.lib /o/u.obj",
            runtime: None,
        },
        CommandRow {
            toolchain: "clang++ 14 for MSVC with a static C runtime",
            triple: "x86_64-pc-windows-msvc",
            host: "x86_64-pc-windows-msvc",
            compiler: compiler(Family::Clang, 14, StandardLibrary::Msvc),
            opt_level: "2",
            target_features: "crt-static",
            variables: &[("CXX", "clang++"), ("AR", "llvm-lib")],
            compile: "clang++ -std=c++17 -O2 -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -D_MT -Xclang --dependent-lib=libcmt -I /r/src \
                      -fno-lto -c /o/u.cc -o /o/u.obj",
            unoptimised: "-O2",
            archive: "llvm-lib /NOLOGO /OUT:/o/core.lib /o/u.obj",
            runtime: None,
        },
        CommandRow {
            toolchain: "clang++ 17 for MSVC, from Linux, with its own flag for the C runtime",
            triple: "aarch64-pc-windows-msvc",
            host: LINUX,
            compiler: compiler(Family::Clang, 17, StandardLibrary::Msvc),
            opt_level: "0",
            target_features: "",
            variables: &[("CXX", "clang++"), ("AR", "llvm-lib")],
            compile: "clang++ -std=c++17 -O1 -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -fms-runtime-lib=dll -I /r/src -fno-lto -c /o/u.cc \
                      -o /o/u.obj",
            unoptimised: "-O0",
            archive: "llvm-lib /NOLOGO /OUT:/o/core.lib /o/u.obj",
            runtime: None,
        },
        CommandRow {
            toolchain: "LLVM's MinGW from Linux: its cross clang++ and llvm-ar",
            triple: "x86_64-pc-windows-gnullvm",
            host: LINUX,
            compiler: compiler(Family::Clang, 17, StandardLibrary::Libcxx),
            opt_level: "0",
            target_features: "",
            variables: &[],
            compile: "x86_64-w64-mingw32-clang++ -std=c++17 -O1 -fno-exceptions -fno-rtti \
                      -ffile-prefix-map=/r=. -ffile-prefix-map=/o=. -I /r/src -fno-lto -c \
                      /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "llvm-ar crs /o/libcore.a /o/u.o",
            runtime: Some("c++"),
        },
        CommandRow {
            toolchain: "LLVM's MinGW on Windows",
            triple: "aarch64-pc-windows-gnullvm",
            host: "aarch64-pc-windows-gnullvm",
            compiler: compiler(Family::Clang, 17, StandardLibrary::Libcxx),
            opt_level: "0",
            target_features: "",
            variables: &[],
            compile: "clang++ -std=c++17 -O1 -fno-exceptions -fno-rtti -ffile-prefix-map=/r=. \
                      -ffile-prefix-map=/o=. -I /r/src -fno-lto -c /o/u.cc -o /o/u.o",
            unoptimised: "-O0",
            archive: "llvm-ar crs /o/libcore.a /o/u.o",
            runtime: Some("c++"),
        },
        CommandRow {
            toolchain: "clang-cl with llvm-lib",
            triple: "aarch64-pc-windows-msvc",
            host: "aarch64-pc-windows-msvc",
            compiler: compiler(Family::ClangCl, 17, StandardLibrary::Msvc),
            opt_level: "1",
            target_features: "",
            variables: &[("CXX", "clang-cl"), ("AR", "llvm-lib")],
            compile: "clang-cl /nologo /std:c++17 /EHs-c- /GR- /O1 /MD /I /r/src -fno-lto /c /Tp/o/u.cc \
                      /Fo/o/u.obj",
            unoptimised: "/O1",
            archive: "llvm-lib /NOLOGO /OUT:/o/core.lib /o/u.obj",
            runtime: None,
        },
    ];
    for row in &rows {
        let variables = lookup(row.variables);
        let setup = setup(
            row.triple,
            row.host,
            row.opt_level,
            row.target_features,
            &variables,
            Path::new("/o"),
        );
        let with_runtime = with_cxx_runtime(row.compile);
        assert_ne!(with_runtime, squeezed(row.compile), "{}", row.toolchain);
        for (uses_cxx_runtime, expected_compile, expected_runtime) in [
            (false, squeezed(row.compile), None),
            (true, with_runtime, row.runtime),
        ] {
            let toolchain = format!("{}, C++ runtime: {uses_cxx_runtime}", row.toolchain);
            let plan = Plan::new(
                &setup,
                &library(uses_cxx_runtime),
                setup.compiler(),
                row.compiler,
            );
            let object = format!("/o/u.{}", plan.object_extension);
            let compile = command_line(
                plan.compiler.words,
                plan.compile_arguments(false, "/o/u.cc", &object),
            );
            assert_eq!(compile, expected_compile, "compile, {toolchain}");
            let unoptimised_compile = command_line(
                plan.compiler.words,
                plan.compile_arguments(true, "/o/u.cc", &object),
            );
            assert_eq!(
                unoptimised_compile,
                with_optimisation(&expected_compile, row.unoptimised),
                "compile of unoptimised sources, {toolchain}"
            );
            let archive = format!("/o/{}", plan.archive_name);
            let archiving = command_line(
                plan.archiver.words,
                plan.archive_arguments(&archive, &[&object]),
            );
            assert_eq!(archiving, row.archive, "archive, {toolchain}");
            assert_eq!(plan.runtime, expected_runtime, "runtime, {toolchain}");
        }
    }
}

/// A row's compile as a library that uses the C++ runtime gets it: with
/// exceptions and RTTI.
fn with_cxx_runtime(compile: &str) -> String {
    squeezed(compile)
        .replace(" -fno-exceptions -fno-rtti", "")
        .replace(" /EHs-c- /GR-", " /EHsc")
}

/// The compile with `optimisation` instead of its first `-O` or `/O` flag.
fn with_optimisation(compile: &str, optimisation: &str) -> String {
    let mut replaced = false;
    let mut words = Vec::new();
    for word in compile.split(' ') {
        if !replaced && (word.starts_with("-O") || word.starts_with("/O")) {
            replaced = true;
            words.push(optimisation);
        } else {
            words.push(word);
        }
    }
    assert!(replaced, "an optimisation in {compile}");
    words.join(" ")
}

fn command_line(words: &[&str], arguments: &[&str]) -> String {
    let mut line = words.to_vec();
    line.extend_from_slice(arguments);
    line.join(" ")
}

/// The text with every run of spaces made one, as a row spells a long
/// command over several lines.
fn squeezed(text: &str) -> String {
    text.split_whitespace().collect::<Vec<_>>().join(" ")
}

#[test]
fn settings_are_read_for_the_machine_the_library_runs_on() {
    let rows = [
        (
            "a proc macro, or a native build",
            LINUX,
            LINUX,
            [
                "CXXFLAGS_x86_64-unknown-linux-gnu",
                "CXXFLAGS_x86_64_unknown_linux_gnu",
                "HOST_CXXFLAGS",
                "CXXFLAGS",
            ],
        ),
        (
            "a program cross-compiled for Windows",
            "x86_64-pc-windows-gnu",
            LINUX,
            [
                "CXXFLAGS_x86_64-pc-windows-gnu",
                "CXXFLAGS_x86_64_pc_windows_gnu",
                "TARGET_CXXFLAGS",
                "CXXFLAGS",
            ],
        ),
    ];
    for (machine, triple, host, expected) in rows {
        let variables = lookup(&[]);
        let setup = setup(triple, host, "0", "", &variables, Path::new("/o"));
        assert_eq!(setup.setting_names("CXXFLAGS"), expected, "{machine}");
    }
}

#[test]
fn the_probe_tells_the_family_version_and_standard_library() {
    let rows = [
        (
            "# 1 \"probe.cc\"\n# 1 \"/usr/include/c++/12/cstddef\" 1 3\n\
             namespace std { }\n# 2 \"probe.cc\" 2\nzorv_probe\n\n\nzorv_gnu 12\n\nzorv_libstdcxx\n",
            compiler(Family::Gnu, 12, StandardLibrary::Libstdcxx),
        ),
        (
            "zorv_probe\n# 7 \"probe.cc\"\nzorv_clang 14\n# 14 \"probe.cc\"\nzorv_libcxx\n",
            compiler(Family::Clang, 14, StandardLibrary::Libcxx),
        ),
        (
            "zorv_probe\nzorv_apple_clang 15\nzorv_libcxx\n",
            compiler(Family::AppleClang, 15, StandardLibrary::Libcxx),
        ),
        (
            "#line 1 \"probe.cc\"\r\nzorv_probe\r\n#line 5 \"probe.cc\"\r\nzorv_msvc 1938\r\n\
             #line 19 \"probe.cc\"\r\nzorv_msvc_stl\r\n",
            compiler(Family::Msvc, 1938, StandardLibrary::Msvc),
        ),
        (
            "zorv_probe\nzorv_clang_msvc 17\nzorv_msvc_stl\n",
            compiler(Family::Clang, 17, StandardLibrary::Msvc),
        ),
        (
            "zorv_probe\nzorv_gnu 12\nzorv_libstdcxx\nzorv_pointer 8\nzorv_arch_x86_64\n",
            Compiler {
                arch: "x86_64",
                pointer_width: 64,
                ..compiler(Family::Gnu, 12, StandardLibrary::Libstdcxx)
            },
        ),
        (
            "zorv_probe\r\nzorv_msvc 1938\r\nzorv_msvc_stl\r\nzorv_pointer 4\r\nzorv_arch_x86\r\n",
            Compiler {
                arch: "x86",
                pointer_width: 32,
                ..compiler(Family::Msvc, 1938, StandardLibrary::Msvc)
            },
        ),
        // An architecture the list does not hold is none.
        (
            "zorv_probe\nzorv_gnu 13\nzorv_pointer 8\nzorv_arch_sparc64\n",
            Compiler {
                pointer_width: 64,
                ..compiler(Family::Gnu, 13, StandardLibrary::Unknown)
            },
        ),
        (
            "zorv_probe\n\n",
            compiler(Family::Unknown, 0, StandardLibrary::Unknown),
        ),
        (
            "zorv_gnu 12\n",
            compiler(Family::Unknown, 0, StandardLibrary::Unknown),
        ),
    ];
    for (output, expected) in rows {
        assert_eq!(parse_probe(output, false), expected, "{output:?}");
    }
    // Clang for an MSVC target is clang-cl when it runs with MSVC's command
    // line, and only then; the mode changes nothing for other compilers.
    let clang_msvc = "zorv_probe\nzorv_clang_msvc 17\nzorv_msvc_stl\n";
    assert_eq!(
        parse_probe(clang_msvc, true),
        compiler(Family::ClangCl, 17, StandardLibrary::Msvc)
    );
    assert_eq!(
        parse_probe("zorv_probe\nzorv_msvc 1938\n", true),
        compiler(Family::Msvc, 1938, StandardLibrary::Unknown)
    );
}

/// The driver's mode, as Clang itself tells it: `--driver-mode=` among the
/// compiler's words or the flags, the last one winning, else the program's
/// name, after any wrapper.
#[test]
fn msvc_command_lines_are_told_by_the_driver_mode() {
    let rows: [(&str, &str, bool); 11] = [
        ("cl.exe", "", true),
        ("CL.EXE", "", true),
        ("cl", "/W4", true),
        ("clang-cl", "", true),
        ("/usr/bin/clang-cl-14", "", true),
        ("sccache /opt/llvm/bin/clang-cl.exe", "", true),
        ("clang --driver-mode=cl", "", true),
        ("clang-cl --driver-mode=g++", "", false),
        ("clang++", "--driver-mode=cl", true),
        ("clang++", "--target=x86_64-pc-windows-msvc", false),
        ("/opt/cl/bin/clang", "", false),
    ];
    for (cxx, flags, expected) in rows {
        let variables = lookup(&[("CXX", cxx), ("CXXFLAGS", flags)]);
        let setup = setup(
            "x86_64-pc-windows-msvc",
            "x86_64-pc-windows-msvc",
            "0",
            "",
            &variables,
            Path::new("/o"),
        );
        let mut words = Vec::new();
        for word in flags.split_whitespace() {
            words.push(word);
        }
        assert_eq!(
            cxx_library::cl_mode(&setup.compiler(), &words),
            expected,
            "{cxx} {flags}"
        );
    }
}

#[test]
fn a_failure_shows_the_first_line_that_reports_an_error() {
    let rows = [
        (
            "In file included from /r/src/a.cc:3:\n/r/src/a.h:7:1: error: expected ';'\n\
             /r/src/a.h:9:1: error: unknown type name\n",
            "/r/src/a.h:7:1: error: expected ';'",
        ),
        (
            "/r/src/b.cc:1:2: fatal error: missing.h: No such file or directory\n",
            "/r/src/b.cc:1:2: fatal error: missing.h: No such file or directory",
        ),
        (
            "u.cc\r\nC:\\r\\src\\a.cc(12): error C2065: 'x': undeclared identifier\r\n",
            "C:\\r\\src\\a.cc(12): error C2065: 'x': undeclared identifier",
        ),
        (
            "c++: error: unrecognized command-line option '-fbogus'\n",
            "c++: error: unrecognized command-line option '-fbogus'",
        ),
        ("\n  Segmentation fault\n", "Segmentation fault"),
        ("", "(no output)"),
    ];
    for (log, expected) in rows {
        assert_eq!(first_error_line(log), expected, "{log:?}");
    }
}

/// A missing tool is named with the variable that chose it, or as the
/// default, with what provides one where cargo runs.
#[test]
fn a_missing_tool_names_its_variable_and_what_to_install() {
    // What starting a program that is not there fails with: ENOENT.
    let missing = std::io::Error::from_raw_os_error(2);
    // The triple, the host, the variables, the setting of the tool, and
    // what the message says.
    type Row<'a> = (
        &'a str,
        &'a str,
        &'a [(&'a str, &'a str)],
        &'a str,
        &'a [&'a str],
    );
    let rows: [Row; 9] = [
        (
            LINUX,
            LINUX,
            &[("HOST_CXX", "clang++-99")],
            "CXX",
            &[
                "`clang++-99`, which HOST_CXX names,",
                "apt-get install g++",
                "dnf install gcc-c++",
            ],
        ),
        (
            LINUX,
            LINUX,
            &[],
            "CXX",
            &[
                "`c++`, the default when none of CXX_x86_64-unknown-linux-gnu, \
                 CXX_x86_64_unknown_linux_gnu, HOST_CXX, CXX is set,",
                "apt-get install g++",
                "name one with HOST_CXX, CXX_x86_64-unknown-linux-gnu or CXX",
            ],
        ),
        (
            LINUX,
            LINUX,
            &[("AR", "/opt/no/ar")],
            "AR",
            &["`/opt/no/ar`, which AR names,", "apt-get install binutils"],
        ),
        (
            "aarch64-apple-darwin",
            "aarch64-apple-darwin",
            &[],
            "CXX",
            &["`c++`, the default", "xcode-select --install"],
        ),
        (
            "x86_64-pc-windows-msvc",
            "x86_64-pc-windows-msvc",
            &[],
            "CXX",
            &[
                "`cl.exe`, the default",
                "Build Tools",
                "Developer Command Prompt",
            ],
        ),
        (
            "x86_64-pc-windows-gnu",
            "x86_64-pc-windows-gnu",
            &[],
            "CXX",
            &["`c++`, the default", "MinGW-w64", "MSYS2"],
        ),
        (
            "x86_64-pc-windows-gnu",
            LINUX,
            &[],
            "CXX",
            &[
                "`x86_64-w64-mingw32-g++`, the default",
                "apt-get install g++-mingw-w64",
                "name one with TARGET_CXX",
            ],
        ),
        (
            "x86_64-pc-windows-gnullvm",
            LINUX,
            &[],
            "CXX",
            &[
                "`x86_64-w64-mingw32-clang++`, the default",
                "Install llvm-mingw",
                "name one with TARGET_CXX",
            ],
        ),
        (
            "aarch64-pc-windows-gnullvm",
            "aarch64-pc-windows-gnullvm",
            &[],
            "AR",
            &["`llvm-ar`, the default", "Install llvm-mingw"],
        ),
    ];
    for (triple, host, variables, setting, expected) in rows {
        let variables = lookup(variables);
        let setup = setup(triple, host, "0", "", &variables, Path::new("/o"));
        let tool = if setting == "CXX" {
            setup.compiler()
        } else {
            archiver_of(&setup)
        };
        let message = cxx_library::cannot_run(&tool, &setup, &missing);
        for part in expected {
            assert!(
                message.contains(part),
                "{triple} on {host}: {part:?} in {message}"
            );
        }
    }
}

fn archiver_of(setup: &Setup) -> cxx_library::Tool {
    Plan::new(
        setup,
        &library(true),
        setup.compiler(),
        compiler(Family::Gnu, 12, StandardLibrary::Libstdcxx),
    )
    .archiver
}

/// A checkout in a fresh temporary folder, with `src/` holding `files`, and
/// an output folder beside it; removed when dropped.
struct Checkout {
    root: PathBuf,
    out_dir: PathBuf,
}

impl Checkout {
    fn new(test: &str, files: &[(&str, &str)]) -> Checkout {
        let base =
            std::env::temp_dir().join(format!("zorv-cxx-library-{test}-{}", std::process::id()));
        let _ = fs::remove_dir_all(&base);
        let root = base.join("checkout");
        let out_dir = base.join("out");
        fs::create_dir_all(root.join("src")).unwrap();
        fs::create_dir_all(&out_dir).unwrap();
        for (name, text) in files {
            fs::write(root.join("src").join(name), text).unwrap();
        }
        Checkout { root, out_dir }
    }

    /// An executable shell script in the checkout's folder.
    fn script(&self, name: &str, text: &str) -> PathBuf {
        let path = self.root.parent().unwrap().join(name);
        write_executable(&path, text);
        path
    }

    /// Builds `src/` as a library that uses the C++ runtime.
    fn build(&self, variables: &[(&str, &str)]) -> Result<&'static [&'static str], &'static str> {
        self.build_library(variables, true)
    }

    fn build_library(
        &self,
        variables: &[(&str, &str)],
        uses_cxx_runtime: bool,
    ) -> Result<&'static [&'static str], &'static str> {
        self.build_at(variables, uses_cxx_runtime, "0", &[])
    }

    /// Builds `src/` at cargo's `opt_level`, with the `unoptimised` files
    /// and folders.
    fn build_at(
        &self,
        variables: &[(&str, &str)],
        uses_cxx_runtime: bool,
        opt_level: &str,
        unoptimised: &[(&str, bool)],
    ) -> Result<&'static [&'static str], &'static str> {
        let variables = lookup(variables);
        let setup = setup(LINUX, LINUX, opt_level, "", &variables, &self.out_dir);
        build_library(&self.library(uses_cxx_runtime, unoptimised), &setup)
    }

    /// The library of `src/`.
    fn library<'a>(
        &'a self,
        uses_cxx_runtime: bool,
        unoptimised: &'a [(&'a str, bool)],
    ) -> Library<'a> {
        Library {
            name: "probe_core",
            root: self.root.to_str().unwrap(),
            source_dirs: &["src"],
            excluded: &[],
            unoptimised,
            include_dirs: &["src"],
            uses_cxx_runtime,
        }
    }

    /// The text of every object of the archive, which names the compiler
    /// that made it (`GCC:` or `clang version`).
    fn archive_text(&self) -> String {
        String::from_utf8_lossy(&fs::read(self.out_dir.join("libprobe_core.a")).unwrap())
            .into_owned()
    }
}

impl Drop for Checkout {
    fn drop(&mut self) {
        let _ = fs::remove_dir_all(self.root.parent().unwrap());
    }
}

/// Compiles only when the user's flags came, after ours: `-O1` then `-O0`
/// leaves `__OPTIMIZE__` undefined.
const NEEDS_THE_USERS_FLAGS: &str = "
#ifndef ZORV_FROM_HOST_CXXFLAGS
#error HOST_CXXFLAGS did not reach the compiler
#endif
#ifdef ZORV_FROM_CXXFLAGS
#error CXXFLAGS came although HOST_CXXFLAGS is set
#endif
#ifdef __OPTIMIZE__
#error the user's -O0 came before our -O1
#endif
#include <string>
int zorv_probe_function(int x) { return static_cast<int>(std::to_string(x).size()); }
";

#[test]
fn builds_with_the_users_flags_after_its_own() {
    let checkout = Checkout::new("flags", &[("flags.cc", NEEDS_THE_USERS_FLAGS)]);
    let lines = checkout
        .build(&[
            ("HOST_CXXFLAGS", "-DZORV_FROM_HOST_CXXFLAGS -O0"),
            ("CXXFLAGS", "-DZORV_FROM_CXXFLAGS"),
        ])
        .unwrap();
    for expected in [
        "cargo:rerun-if-env-changed=HOST_CXXFLAGS".to_owned(),
        "cargo:rerun-if-env-changed=CXXFLAGS_x86_64_unknown_linux_gnu".to_owned(),
        "cargo:rerun-if-env-changed=AR_x86_64-unknown-linux-gnu".to_owned(),
        format!(
            "cargo:rustc-link-search=native={}",
            checkout.out_dir.display()
        ),
        "cargo:rustc-link-lib=static=probe_core".to_owned(),
        "cargo:rustc-link-lib=stdc++".to_owned(),
    ] {
        assert!(
            lines.contains(&expected.as_str()),
            "{expected} in {lines:#?}"
        );
    }
    assert!(checkout.archive_text().contains("zorv_probe_function"));

    let error = checkout
        .build(&[("CXXFLAGS", "-DZORV_FROM_CXXFLAGS")])
        .unwrap_err();
    assert!(
        error.contains("building src/flags.cc with `c++` failed")
            && error.contains("error: #error HOST_CXXFLAGS did not reach the compiler"),
        "{error}"
    );
}

/// A source that says in its symbol's name whether it was optimised.
fn source_telling_its_optimisation(name: &str) -> String {
    format!(
        "#ifdef __OPTIMIZE__\nint {name}_optimised() {{ return 1; }}\n#else\n\
         int {name}_unoptimised() {{ return 0; }}\n#endif\n"
    )
}

/// At `OPT_LEVEL=0` the listed sources, a folder's or a file, compile at
/// `-O0` in a unit of their own and the others at `-O1`; at any other level
/// the list changes nothing.
#[test]
fn unoptimised_sources_compile_at_o0_only_for_opt_level_0() {
    let names = ["hot", "colder", "cold_one", "cold_two", "listed"];
    let checkout = Checkout::new("unoptimised", &[]);
    let src = checkout.root.join("src");
    fs::create_dir_all(src.join("cold/deeper")).unwrap();
    // `colder.cc` begins like the folder `cold`, and is not in it.
    for (path, name) in [
        ("hot.cc", "hot"),
        ("colder.cc", "colder"),
        ("cold/one.cc", "cold_one"),
        ("cold/deeper/two.cc", "cold_two"),
        ("listed.cc", "listed"),
    ] {
        fs::write(src.join(path), source_telling_its_optimisation(name)).unwrap();
    }
    let unoptimised = [("src/cold", true), ("src/listed.cc", true)];
    // With two jobs, the sources make two units: at OPT_LEVEL=0 the
    // optimised ones one, and the unoptimised ones the other.
    for (opt_level, expected_unoptimised, expected_units) in [
        ("0", &["cold_one", "cold_two", "listed"][..], 2),
        ("1", &[][..], 2),
        ("2", &[][..], 2),
    ] {
        checkout
            .build_at(&[], false, opt_level, &unoptimised)
            .unwrap();
        let archive = checkout.archive_text();
        for name in names {
            let unoptimised = expected_unoptimised.contains(&name);
            let symbol = format!("{name}_{}optimised", if unoptimised { "un" } else { "" });
            assert!(
                archive.contains(&symbol),
                "{symbol} at OPT_LEVEL={opt_level}"
            );
        }
        let mut units = Vec::new();
        for index in 0.. {
            match fs::read_to_string(checkout.out_dir.join(format!("probe_core_{index}.cc"))) {
                Ok(unit) => units.push(unit),
                Err(_) => break,
            }
        }
        assert_eq!(units.len(), expected_units, "{units:#?}");
        if opt_level == "0" {
            let last = &units[1];
            for (file, listed) in [
                ("hot.cc", false),
                ("colder.cc", false),
                ("one.cc", true),
                ("two.cc", true),
                ("listed.cc", true),
            ] {
                assert_eq!(last.contains(file), listed, "{file} in {last}");
            }
        }
        for index in 0..units.len() {
            let _ = fs::remove_file(checkout.out_dir.join(format!("probe_core_{index}.cc")));
        }
    }
}

#[test]
fn builds_with_clang_and_through_a_wrapper() {
    let checkout = Checkout::new(
        "wrapper",
        &[("plain.cc", "int zorv_plain() { return 1; }\n")],
    );
    let calls = checkout.root.parent().unwrap().join("calls.txt");
    let wrapper = checkout.script(
        "wrapper",
        &format!(
            "#!/bin/sh\necho \"$@\" >> '{}'\nexec \"$@\"\n",
            calls.display()
        ),
    );
    let wrapped = format!("{} clang++", wrapper.display());
    let lines = checkout.build(&[("HOST_CXX", &wrapped)]).unwrap();
    assert!(lines.contains(&"cargo:rustc-link-lib=stdc++"));
    assert!(checkout.archive_text().contains("clang version"));
    let calls = fs::read_to_string(calls).unwrap();
    let calls: Vec<&str> = calls.lines().collect();
    assert_eq!(calls.len(), 2, "the probe and one unit: {calls:#?}");
    assert!(calls[0].starts_with("clang++ -E "), "{}", calls[0]);
    assert!(
        calls[1].starts_with("clang++ -std=c++17 -O1 -fPIC "),
        "{}",
        calls[1]
    );

    checkout.build(&[("CXX", "g++")]).unwrap();
    assert!(checkout.archive_text().contains("GCC: "));
}

/// Compiles only without exceptions and RTTI.
const NEEDS_NO_CXX_RUNTIME: &str = "
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
#error exceptions are on
#endif
#if defined(__cpp_rtti) || defined(__GXX_RTTI)
#error RTTI is on
#endif
int zorv_plain() { return 1; }
";

/// A library without the C++ runtime compiles with exceptions and RTTI
/// off, with GCC and Clang, links nothing but itself whatever
/// `CXXSTDLIB` says, and is not rebuilt when it changes; one that uses
/// the runtime gets exceptions and links it.
#[test]
fn a_library_without_the_cxx_runtime_links_none() {
    let checkout = Checkout::new("freestanding", &[("plain.cc", NEEDS_NO_CXX_RUNTIME)]);
    for compiler in ["g++", "clang++"] {
        let variables = [("CXX", compiler), ("CXXSTDLIB", "stdc++")];
        let lines = match checkout.build_library(&variables, false) {
            Ok(lines) => lines,
            Err(error) => panic!("{compiler}: {error}"),
        };
        let mut linked = Vec::new();
        for line in lines {
            assert!(!line.contains("CXXSTDLIB"), "{compiler}: {line}");
            if line.starts_with("cargo:rustc-link-lib=") {
                linked.push(*line);
            }
        }
        assert_eq!(
            linked,
            ["cargo:rustc-link-lib=static=probe_core"],
            "{compiler}"
        );
        assert!(checkout.archive_text().contains("zorv_plain"), "{compiler}");

        let error = checkout.build_library(&variables, true).unwrap_err();
        assert!(
            error.starts_with("building src/plain.cc with") && error.ends_with("exceptions are on"),
            "{compiler}: {error}"
        );
    }
}

/// A source whose function the tests find in the archive's symbol table.
const PLAIN: [(&str, &str); 1] = [("plain.cc", "int zorv_plain() { return 1; }\n")];

/// Whatever CXXFLAGS holds, with GCC and Clang, the archive holds machine
/// code that needs nothing more than without the flags: link-time
/// optimisation is turned off after the user's flags, and sanitizers and
/// coverage are left out with a warning that names them. A flag that
/// changes the word size is refused before anything runs, and a target
/// that the probe finds other than cargo's is refused after it; both
/// messages name the flags and what the library needs.
#[test]
fn the_users_flags_cannot_make_objects_rustc_cannot_link() {
    struct Row {
        compiler: &'static str,
        flags: &'static str,
        /// The architecture cargo says, where it is not this machine's.
        arch: &'static str,
        /// A line of the build's that says what was left out.
        warning: Option<&'static str>,
        /// What the error says, for a build that fails.
        error: &'static [&'static str],
    }
    let rows = [
        Row {
            compiler: "g++",
            flags: "-O2 -flto=auto",
            arch: "x86_64",
            warning: None,
            error: &[],
        },
        Row {
            compiler: "clang++",
            flags: "-flto",
            arch: "x86_64",
            warning: None,
            error: &[],
        },
        Row {
            compiler: "clang++",
            flags: "-flto=thin -fsanitize=address,undefined -fno-omit-frame-pointer",
            arch: "x86_64",
            warning: Some(
                "cargo:warning=probe_core leaves out -fsanitize=address,undefined of CXXFLAGS",
            ),
            error: &[],
        },
        Row {
            compiler: "g++",
            flags: "--coverage -fprofile-arcs -O1",
            arch: "x86_64",
            warning: Some("cargo:warning=probe_core leaves out --coverage -fprofile-arcs of"),
            error: &[],
        },
        Row {
            compiler: "g++",
            flags: "-O2 -m32",
            arch: "x86_64",
            warning: None,
            error: &[
                "CXXFLAGS holds `-m32`, with which the compiler makes 32-bit pointers",
                "which needs code for x86_64 with 64-bit pointers",
                "CXXFLAGS_x86_64-unknown-linux-gnu or HOST_CXXFLAGS",
            ],
        },
        Row {
            compiler: "clang++",
            flags: "-mx32",
            arch: "x86_64",
            warning: None,
            error: &[
                "CXXFLAGS holds `-mx32`",
                "needs code for x86_64 with 64-bit pointers",
            ],
        },
        // The probe finds what the compiler makes.
        Row {
            compiler: "g++",
            flags: "-march=x86-64 -O2",
            arch: "aarch64",
            warning: None,
            error: &[
                "CXXFLAGS holds `-march=x86-64`, with which the compiler makes code for x86_64 \
                 with 64-bit pointers",
                "which needs code for aarch64 with 64-bit pointers",
            ],
        },
        // A compiler for another machine, whatever the flags.
        Row {
            compiler: "g++",
            flags: "-O2",
            arch: "aarch64",
            warning: None,
            error: &[
                "`g++` (from CXX) makes code for x86_64 with 64-bit pointers; yet probe_core is \
                 linked into code for x86_64-unknown-linux-gnu (into rustc, for a proc macro), which \
                 needs code for aarch64 with 64-bit pointers",
            ],
        },
    ];
    let checkout = Checkout::new("user-flags", &PLAIN);
    for row in &rows {
        let variables = lookup(&[("CXX", row.compiler), ("CXXFLAGS", row.flags)]);
        let mut setup = setup(LINUX, LINUX, "0", "", &variables, &checkout.out_dir);
        setup.arch = row.arch;
        let built = build_library(&checkout.library(false, &[]), &setup);
        let case = format!("{} {}", row.compiler, row.flags);
        if !row.error.is_empty() {
            let error = built.unwrap_err();
            for part in row.error {
                assert!(error.contains(part), "{case}: {part:?} in {error}");
            }
            continue;
        }
        let lines = built.unwrap_or_else(|error| panic!("{case}: {error}"));
        let warnings: Vec<&str> = lines
            .iter()
            .copied()
            .filter(|line| line.starts_with("cargo:warning="))
            .collect();
        match row.warning {
            Some(warning) => assert!(
                warnings.len() == 1 && warnings[0].starts_with(warning),
                "{case}: {warnings:#?}"
            ),
            None => assert!(warnings.is_empty(), "{case}: {warnings:#?}"),
        }
        let archive = fs::read(checkout.out_dir.join("libprobe_core.a")).unwrap();
        for lto in [&b".gnu.lto_"[..], b"BC\xc0\xde"] {
            assert!(
                !archive.windows(lto.len()).any(|bytes| bytes == lto),
                "{case}: LTO objects"
            );
        }
        let needed = symbols_needed(&checkout.out_dir.join("libprobe_core.a"));
        let defined = symbols_defined(&checkout.out_dir.join("libprobe_core.a"));
        if let (Some(needed), Some(defined)) = (needed, defined) {
            assert!(needed.is_empty(), "{case}: needs {needed:?}");
            assert!(
                defined.iter().any(|symbol| symbol.contains("zorv_plain")),
                "{case}: defines {defined:?}"
            );
        }
    }
}

/// The symbols that the members of an archive define, from `nm -P`
/// (without LTO objects' own table, which `nm` reads only with its plugin);
/// `None` without `nm`.
fn symbols_defined(archive: &Path) -> Option<Vec<String>> {
    let output = Command::new("nm")
        .arg("-P")
        .arg("--defined-only")
        .arg(archive)
        .output()
        .ok()?;
    let listing = String::from_utf8_lossy(&output.stdout);
    let mut defined = Vec::new();
    for line in listing.lines() {
        if let Some(name) = line.split_whitespace().next() {
            if !line.ends_with(':') {
                defined.push(name.to_owned());
            }
        }
    }
    Some(defined)
}

/// A proc macro whose expansion calls the C++ of its build script, as the
/// derives do, and a program that uses it, built and run by cargo with the
/// flags of packagers and of users who check their own C++: each builds
/// and runs, or fails with a message that names the flag.
#[test]
fn a_proc_macro_builds_and_runs_with_the_users_flags() {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("cxx-library-user-flags");
    let _ = fs::remove_dir_all(&dir);
    let library = Path::new(env!("CARGO_MANIFEST_DIR")).join("tools/cxx_library.rs");
    let build_script = format!(
        "#[allow(dead_code)]\n#[path = {library:?}]\nmod cxx_library;\n\n\
         fn main() {{\n    cxx_library::build(&cxx_library::Library {{\n        \
         name: \"answer\",\n        root: env!(\"CARGO_MANIFEST_DIR\"),\n        \
         source_dirs: &[\"cc\"],\n        excluded: &[],\n        \
         unoptimised: &[(\"cc\", true)],\n        include_dirs: &[\"cc\"],\n        \
         uses_cxx_runtime: false,\n    }});\n}}\n"
    );
    for (path, text) in [
        (
            "Cargo.toml",
            "[package]\nname = \"answer\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\
             build = \"build.rs\"\n\n[lib]\nproc-macro = true\n\n[workspace]\n"
                .to_owned(),
        ),
        ("build.rs", build_script),
        (
            "src/lib.rs",
            "extern crate proc_macro;\n\nextern \"C\" {\n    fn zorv_answer(x: i32) -> i32;\n}\n\n\
             #[proc_macro]\npub fn answer(_: proc_macro::TokenStream) -> proc_macro::TokenStream {\n    \
             // SAFETY: the C++ function reads nothing but its argument.\n    \
             unsafe { zorv_answer(41) }.to_string().parse().unwrap()\n}\n"
                .to_owned(),
        ),
        (
            "examples/answer.rs",
            "fn main() {\n    println!(\"{}\", answer::answer!());\n}\n".to_owned(),
        ),
        (
            "cc/answer.cc",
            "extern \"C\" int zorv_answer(int x) { return x + 1; }\n".to_owned(),
        ),
        (
            "cc/opt.cc",
            "extern \"C\" int zorv_unused(int x) { return x * 2; }\n".to_owned(),
        ),
    ] {
        fs::create_dir_all(dir.join(path).parent().unwrap()).unwrap();
        fs::write(dir.join(path), text).unwrap();
    }
    let rows: [(&str, &str, &[&str]); 5] = [
        ("g++", "-O2 -flto=auto", &[]),
        ("clang++", "-flto", &[]),
        (
            "g++",
            "-fsanitize=address",
            &["warning: answer@0.0.0: answer leaves out -fsanitize=address of CXXFLAGS"],
        ),
        (
            "clang++",
            "-fsanitize=address",
            &["warning: answer@0.0.0: answer leaves out -fsanitize=address of CXXFLAGS"],
        ),
        (
            "g++",
            "-m32",
            &[
                "CXXFLAGS holds `-m32`",
                "which needs code for x86_64 with 64-bit pointers",
            ],
        ),
    ];
    for (compiler, flags, expected) in rows {
        let output = Command::new(option_env!("CARGO").unwrap_or("cargo"))
            .current_dir(&dir)
            .args([
                "run",
                "--offline",
                "-j",
                "2",
                "--example",
                "answer",
                "--target-dir",
            ])
            .arg(dir.join("target"))
            .env("CXX", compiler)
            .env("CXXFLAGS", flags)
            .env_remove("HOST_CXX")
            .env_remove("HOST_CXXFLAGS")
            .env_remove("CXX_x86_64-unknown-linux-gnu")
            .env_remove("CXX_x86_64_unknown_linux_gnu")
            .env_remove("CXXFLAGS_x86_64-unknown-linux-gnu")
            .env_remove("CXXFLAGS_x86_64_unknown_linux_gnu")
            .env_remove("CARGO_TARGET_DIR")
            .env_remove("RUSTFLAGS")
            .output()
            .expect("cargo runs");
        let stdout = String::from_utf8_lossy(&output.stdout);
        let stderr = String::from_utf8_lossy(&output.stderr);
        let refused = expected.iter().any(|part| part.starts_with("CXXFLAGS"));
        assert_eq!(
            output.status.success(),
            !refused,
            "{compiler} {flags}: {stdout}{stderr}"
        );
        if !refused {
            assert_eq!(stdout.trim(), "42", "{compiler} {flags}: {stderr}");
        }
        for part in expected {
            assert!(
                stderr.contains(part),
                "{compiler} {flags}: {part:?} in {stderr}"
            );
        }
    }
}

/// Stands in for the compiler: the unit with `slow.cc` runs `sleep` for a
/// minute as a child, and the other unit compiles once that runs.
const STAND_IN: &str = r#"#!/bin/sh
for argument; do
  case $argument in
    *_probe.cc) ;;
    *.cc)
      if grep -q slow.cc "$argument"; then
        sleep 60 &
        echo $! > 'PID_FILE'
        wait
        exit 1
      fi
      while [ ! -s 'PID_FILE' ]; do sleep 0.01; done ;;
  esac
done
exec c++ "$@"
"#;

/// One unit fails while the other's compiler, a grandchild of the
/// build as GCC's `cc1plus` is, would run for a minute: the failure stops
/// it and names the failing source.
#[test]
fn a_failed_compile_stops_the_others() {
    let checkout = Checkout::new(
        "stop",
        &[
            ("broken.cc", "int zorv_broken() { return 1 }\n"),
            ("slow.cc", "int zorv_slow() { return 1; }\n"),
        ],
    );
    let pid_file = checkout.root.parent().unwrap().join("slow.pid");
    let compiler = checkout.script(
        "compiler",
        &STAND_IN.replace("PID_FILE", pid_file.to_str().unwrap()),
    );
    let started = Instant::now();
    let error = checkout
        .build(&[("CXX", compiler.to_str().unwrap())])
        .unwrap_err();
    assert!(
        started.elapsed() < Duration::from_secs(30),
        "{:?}",
        started.elapsed()
    );
    assert!(
        error.contains("building src/broken.cc with")
            && error.contains("/src/broken.cc:1:29: error: expected"),
        "{error}"
    );
    let pid = fs::read_to_string(pid_file)
        .unwrap()
        .trim()
        .parse()
        .unwrap();
    let deadline = Instant::now() + Duration::from_secs(10);
    while running(pid) {
        assert!(Instant::now() < deadline, "the slow compile still runs");
        std::thread::sleep(Duration::from_millis(20));
    }
}

/// Whether the process runs: it exists and is not a zombie.
fn running(pid: i32) -> bool {
    match fs::read_to_string(format!("/proc/{pid}/stat")) {
        Ok(text) => !text
            .rsplit(')')
            .next()
            .unwrap_or("")
            .trim_start()
            .starts_with('Z'),
        Err(_) => false,
    }
}

/// Two sources, one of which includes a header beside it, so that the
/// paths of the unity files, of the include folder and of the prefix map
/// all come from the checkout's path.
const TWO_SOURCES: [(&str, &str); 3] = [
    (
        "first.cc",
        "#include \"first.h\"\nint zorv_first() { return ZORV_FIRST; }\n",
    ),
    ("first.h", "#define ZORV_FIRST 1\n"),
    ("second.cc", "int zorv_second() { return 2; }\n"),
];

/// Checkouts whose paths hold what a shell, a C string or an `#include`
/// reads specially: each compiler gets each path back exactly. No
/// `#include` spells a path with both `"` and `>`, which a message says.
#[test]
fn builds_in_folders_whose_paths_hold_quotes_and_other_specials() {
    let rows = [
        (
            r#"quote " backslash \ dollar $ apostrophe ' hash # é"#,
            None,
        ),
        (
            r#"angle > backslash \ dollar $ apostrophe ' hash # ß"#,
            None,
        ),
        (
            r#"quote " and angle >"#,
            Some("no `#include` can name a path with a line break, or with both `\"` and `>`"),
        ),
    ];
    for (folder, expected_error) in rows {
        let checkout = Checkout::new(folder, &TWO_SOURCES);
        for compiler in ["g++", "clang++"] {
            let built = checkout.build(&[("CXX", compiler)]);
            match expected_error {
                None => {
                    if let Err(error) = built {
                        panic!("{folder} with {compiler}: {error}");
                    }
                    let archive = checkout.archive_text();
                    assert!(
                        archive.contains("zorv_first") && archive.contains("zorv_second"),
                        "{folder} with {compiler}"
                    );
                }
                Some(expected) => match built {
                    Err(error) => assert!(error.contains(expected), "{folder}: {error}"),
                    Ok(_) => panic!("{folder} with {compiler} built"),
                },
            }
        }
    }
}

/// A tool that is not there is named with its variable and what to install;
/// a compiler or archiver that succeeds without writing its output, as
/// `true` does, is the step that failed, not the one that would have read
/// the output; a compiler that fails on the probe is named with its error.
#[test]
fn a_tool_that_is_missing_writes_nothing_or_fails_the_probe_is_named_with_its_variable() {
    struct Row {
        variable: (&'static str, &'static str),
        /// What the error starts with; the parts are looked for after it.
        starts_with: &'static str,
        parts: &'static [&'static str],
    }
    let rows = [
        Row {
            variable: ("HOST_CXX", "/nonexistent/zorv-c++"),
            starts_with: "",
            parts: &[
                "`/nonexistent/zorv-c++`, which HOST_CXX names, was not found",
                "apt-get install g++",
            ],
        },
        Row {
            variable: ("AR", "zorv-no-such-ar"),
            starts_with: "",
            parts: &[
                "`zorv-no-such-ar`, which AR names, was not found",
                "apt-get install binutils",
            ],
        },
        Row {
            variable: ("CXX", "true"),
            starts_with: "",
            parts: &[
                "building src/plain.cc with `true` (from CXX) failed (exit status: 0, yet it \
                 wrote no probe_core_0.o): (no output)",
            ],
        },
        Row {
            variable: ("AR", "true"),
            starts_with: "",
            parts: &[
                "with `true` (from AR) failed (exit status: 0, yet it wrote no \
                 libprobe_core.a): (no output)",
            ],
        },
        // A compiler that fails on the probe, before any compile: the message
        // ends with the compiler's own, which quotes the flag.
        Row {
            variable: ("CXX", "c++ -fzorv-no-such-flag"),
            starts_with: "`c++ -fzorv-no-such-flag` (from CXX) cannot preprocess a test file \
                          (exit status: 1): ",
            parts: &[
                "error: unrecognized command-line option",
                "-fzorv-no-such-flag",
            ],
        },
    ];
    for (index, row) in rows.iter().enumerate() {
        // A checkout of its own, so that no row builds on another's outputs.
        let checkout = Checkout::new(
            &format!("failing-tool-{index}"),
            &[("plain.cc", "int zorv_plain() { return 1; }\n")],
        );
        let (name, value) = row.variable;
        let error = checkout.build(&[row.variable]).unwrap_err();
        let rest = error.strip_prefix(row.starts_with);
        assert!(
            rest.is_some_and(|rest| row.parts.iter().all(|part| rest.contains(part))),
            "{name}={value}: {error}"
        );
    }
}

/// Stands in for the compiler in a cargo build: the probe compiles, and
/// each unit leaves a `sleep` running as its child, the grandchild of the
/// build script that GCC's `cc1plus` is, after writing the build script's
/// pid, its own and the grandchild's to `PIDS`.
const WAITING_STAND_IN: &str = r#"#!/bin/sh
for argument; do
  case $argument in
    *_probe.cc) exec c++ "$@" ;;
  esac
done
sleep 60 &
echo "$PPID $$ $!" >> 'PIDS'
wait
"#;

/// How the build is interrupted once its compiles run: the pid of cargo
/// and that of the build script, and what to send to which.
type Interrupt = fn(cargo: i32, build_script: i32);

extern "C" {
    fn kill(pid: i32, signal: i32) -> i32;
    fn signal(signal: i32, handler: usize) -> usize;
}

/// `SIG_DFL`.
const DEFAULT_ACTION: usize = 0;

const SIGINT: i32 = 2;
const SIGKILL: i32 = 9;
const SIGTERM: i32 = 15;

/// A real cargo build whose build script compiles through the stand-in,
/// interrupted as a user or a system would: whichever way, no compile of
/// its own and no compiler's child outlives the build script, which ends
/// too.
#[test]
fn an_interrupted_build_leaves_no_compile_running() {
    let rows: [(&str, Interrupt); 3] = [
        // The terminal sends Ctrl-C to its foreground process group, where
        // cargo and the build script are.
        ("Ctrl-C", |cargo, _| send(-cargo, SIGINT)),
        ("cargo killed", |cargo, _| send(cargo, SIGKILL)),
        ("the build script terminated", |_, build_script| {
            send(build_script, SIGTERM)
        }),
    ];
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("cxx-library-interrupted");
    let _ = fs::remove_dir_all(&dir);
    let library = Path::new(env!("CARGO_MANIFEST_DIR")).join("tools/cxx_library.rs");
    let build_script = format!(
        "#[allow(dead_code)]\n#[path = {library:?}]\nmod cxx_library;\n\n\
         fn main() {{\n    cxx_library::build(&cxx_library::Library {{\n        \
         name: \"interrupted\",\n        root: env!(\"CARGO_MANIFEST_DIR\"),\n        \
         source_dirs: &[\"cc\"],\n        excluded: &[],\n        unoptimised: &[],\n        include_dirs: &[\"cc\"],\n        \
         uses_cxx_runtime: false,\n    }});\n}}\n"
    );
    let pids = dir.join("pids.txt");
    let stand_in = dir.join("stand-in-c++");
    for (path, text) in [
        (
            "Cargo.toml",
            "[package]\nname = \"interrupted\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\
             build = \"build.rs\"\n\n[workspace]\n"
                .to_owned(),
        ),
        ("build.rs", build_script),
        ("src/lib.rs", String::new()),
        ("cc/a.cc", "int zorv_a() { return 1; }\n".to_owned()),
        ("cc/b.cc", "int zorv_b() { return 2; }\n".to_owned()),
        (
            "stand-in-c++",
            WAITING_STAND_IN.replace("PIDS", pids.to_str().unwrap()),
        ),
    ] {
        fs::create_dir_all(dir.join(path).parent().unwrap()).unwrap();
        fs::write(dir.join(path), text).unwrap();
    }
    let stand_in_text = fs::read_to_string(&stand_in).unwrap();
    write_executable(&stand_in, &stand_in_text);

    for (interruption, interrupt) in rows {
        let _ = fs::remove_file(&pids);
        let mut cargo = Command::new(option_env!("CARGO").unwrap_or("cargo"));
        cargo
            .current_dir(&dir)
            .args(["build", "--offline", "-j", "2", "--target-dir"])
            .arg(dir.join("target"))
            .env("CXX", &stand_in)
            .env_remove("HOST_CXX")
            .env_remove("CXX_x86_64-unknown-linux-gnu")
            .env_remove("CXX_x86_64_unknown_linux_gnu")
            .env_remove("CARGO_TARGET_DIR")
            .stdout(Stdio::null())
            .stderr(Stdio::null())
            // A process group of its own, as a shell gives a job, so that
            // an interrupt for the group reaches cargo and its children
            // but not the tests.
            .process_group(0);
        // SAFETY: between fork and exec, `signal` only changes the child's
        // own disposition. Cargo run from a terminal has Ctrl-C's default
        // action, even where these tests run in a background job, which
        // ignores it.
        unsafe {
            cargo.pre_exec(|| {
                signal(SIGINT, DEFAULT_ACTION);
                Ok(())
            });
        }
        let mut cargo = cargo.spawn().expect("cargo runs");
        let cargo_pid = i32::try_from(cargo.id()).unwrap();

        // Both units' compiles run: the build script's pid, the two
        // compilers' and their children's.
        let deadline = Instant::now() + Duration::from_secs(120);
        let processes = loop {
            let text = fs::read_to_string(&pids).unwrap_or_default();
            let processes: Vec<i32> = text
                .split_whitespace()
                .map(|pid| pid.parse().unwrap())
                .collect();
            if processes.len() == 6 {
                break processes;
            }
            assert!(
                cargo.try_wait().unwrap().is_none(),
                "{interruption}: cargo ended before both compiles ran"
            );
            assert!(Instant::now() < deadline, "{interruption}: no compiles");
            std::thread::sleep(Duration::from_millis(20));
        };
        for pid in &processes {
            assert!(running(*pid), "{interruption}: {pid} runs");
        }
        interrupt(cargo_pid, processes[0]);
        // The compiles would run for a minute.
        let deadline = Instant::now() + Duration::from_secs(10);
        let status = loop {
            if let Some(status) = cargo.try_wait().unwrap() {
                break status;
            }
            assert!(
                Instant::now() < deadline,
                "{interruption}: cargo still runs"
            );
            std::thread::sleep(Duration::from_millis(20));
        };
        assert!(!status.success(), "{interruption}: {status}");
        for pid in &processes {
            while running(*pid) {
                assert!(
                    Instant::now() < deadline,
                    "{interruption}: {pid} of {processes:?} (build script, then each \
                     compiler and its child) still runs"
                );
                std::thread::sleep(Duration::from_millis(20));
            }
        }
    }
}

/// Sends `signal` to the process `pid`, or to the group `-pid`.
fn send(pid: i32, signal: i32) {
    // SAFETY: `kill` takes any values and only reports what it could not do.
    unsafe {
        kill(pid, signal);
    }
}

/// Writes an executable script as a new file. `cp` writes it, not this
/// process: a file this process held open for writing would be open too in
/// a child that another test forks at that moment, until the child execs,
/// and running the script then fails with "Text file busy".
fn write_executable(path: &Path, text: &str) {
    let draft = path.with_extension("draft");
    fs::write(&draft, text).unwrap();
    let _ = fs::remove_file(path);
    let copied = Command::new("cp").arg(&draft).arg(path).status().unwrap();
    assert!(
        copied.success(),
        "cp {} {}",
        draft.display(),
        path.display()
    );
    fs::remove_file(&draft).unwrap();
    fs::set_permissions(path, fs::Permissions::from_mode(0o755)).unwrap();
}

/// What the core may take from outside itself: the C library's memory and
/// byte functions, their checked forms that glibc's `_FORTIFY_SOURCE`
/// calls instead, the stack protector's failure, and the linker's own
/// table.
const CORE_MAY_NEED: [&str; 14] = [
    "malloc",
    "free",
    "realloc",
    "memcpy",
    "memmove",
    "memset",
    "memcmp",
    "strlen",
    "__memcpy_chk",
    "__memmove_chk",
    "__memset_chk",
    "__stack_chk_fail",
    "__stack_chk_guard",
    "_GLOBAL_OFFSET_TABLE_",
];

/// The proc macro needs no C++ runtime: the core's archive, as this
/// crate's build made it, uses nothing outside itself but a few functions
/// of the C library, and the proc macro built for these tests depends on
/// no libstdc++ or libc++.
#[test]
fn the_proc_macro_needs_no_cxx_runtime() {
    let archive = Path::new(env!("OUT_DIR")).join("libzorv_core.a");
    match symbols_needed(&archive) {
        None => eprintln!("skipped the archive's symbols: no `nm`"),
        Some(needed) => {
            let mut unexpected = Vec::new();
            for symbol in &needed {
                if !CORE_MAY_NEED.contains(&symbol.as_str()) {
                    unexpected.push(symbol.as_str());
                }
            }
            assert!(
                unexpected.is_empty(),
                "{} needs {} symbols from outside: {unexpected:#?}",
                archive.display(),
                unexpected.len()
            );
        }
    }

    let proc_macro = newest_proc_macro();
    match dynamic_libraries(&proc_macro) {
        None => eprintln!("skipped the proc macro's libraries: no `readelf` or `otool`"),
        Some(libraries) => {
            for library in &libraries {
                let name = library.rsplit('/').next().unwrap_or_default();
                assert!(
                    !name.starts_with("libstdc++") && !name.starts_with("libc++"),
                    "{} depends on {library}: {libraries:?}",
                    proc_macro.display()
                );
            }
        }
    }
}

/// The symbols that the members of an archive use and none of them
/// defines, from `nm -P` (macOS's leading `_` removed); `None` without
/// `nm`.
fn symbols_needed(archive: &Path) -> Option<Vec<String>> {
    let output = Command::new("nm").arg("-P").arg(archive).output().ok()?;
    assert!(output.status.success(), "nm {}", archive.display());
    let listing = String::from_utf8_lossy(&output.stdout);
    let mut defined = Vec::new();
    let mut undefined = Vec::new();
    for line in listing.lines() {
        let mut fields = line.split_whitespace();
        let (Some(name), Some(kind)) = (fields.next(), fields.next()) else {
            continue;
        };
        if line.ends_with(':') {
            continue;
        }
        let name = if cfg!(target_vendor = "apple") {
            name.strip_prefix('_').unwrap_or(name)
        } else {
            name
        };
        // `U` undefined, `w` and `v` weak and undefined.
        if matches!(kind, "U" | "w" | "v") {
            undefined.push(name.to_owned());
        } else {
            defined.push(name.to_owned());
        }
    }
    undefined.retain(|name| !defined.contains(name));
    undefined.sort();
    undefined.dedup();
    Some(undefined)
}

/// The proc macro that cargo built with these tests, in the folder of
/// their own executable: the newest, as older builds may lie beside it.
fn newest_proc_macro() -> PathBuf {
    let deps = std::env::current_exe()
        .unwrap()
        .parent()
        .unwrap()
        .to_owned();
    let prefix = format!("{}zorv_derive-", std::env::consts::DLL_PREFIX);
    let mut newest: Option<(std::time::SystemTime, PathBuf)> = None;
    for entry in fs::read_dir(&deps).unwrap() {
        let path = entry.unwrap().path();
        let name = path.file_name().unwrap().to_string_lossy().into_owned();
        if name.starts_with(&prefix) && name.ends_with(std::env::consts::DLL_SUFFIX) {
            let modified = fs::metadata(&path).unwrap().modified().unwrap();
            if newest.as_ref().map_or(true, |(time, _)| modified > *time) {
                newest = Some((modified, path));
            }
        }
    }
    match newest {
        Some((_, path)) => path,
        None => panic!("no proc macro in {}", deps.display()),
    }
}

/// The shared libraries a shared object depends on, from `readelf -d` (the
/// `NEEDED` entries) or macOS's `otool -L`; `None` without either.
fn dynamic_libraries(shared_object: &Path) -> Option<Vec<String>> {
    if let Ok(output) = Command::new("readelf")
        .arg("-d")
        .arg(shared_object)
        .output()
    {
        assert!(
            output.status.success(),
            "readelf {}",
            shared_object.display()
        );
        let listing = String::from_utf8_lossy(&output.stdout);
        let mut libraries = Vec::new();
        for line in listing.lines() {
            if let (true, Some(start), Some(end)) =
                (line.contains("(NEEDED)"), line.find('['), line.rfind(']'))
            {
                libraries.push(line[start + 1..end].to_owned());
            }
        }
        return Some(libraries);
    }
    let output = Command::new("otool")
        .arg("-L")
        .arg(shared_object)
        .output()
        .ok()?;
    assert!(output.status.success(), "otool {}", shared_object.display());
    let listing = String::from_utf8_lossy(&output.stdout);
    let mut libraries = Vec::new();
    // The first line names the object itself.
    for line in listing.lines().skip(1) {
        if let Some(library) = line.split_whitespace().next() {
            libraries.push(library.to_owned());
        }
    }
    Some(libraries)
}
