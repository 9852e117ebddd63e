//! Compiles C++ sources into a static library and links it: the build
//! logic that the proc-macro crate and the `zorv-expand` tool share. Each
//! build script includes this file as a module.
//!
//! The compiler is the one of the machine the library will run on: for the
//! host, `HOST_CXX`, then `CXX_<host triple>`, then `CXX`; for the target,
//! `TARGET_CXX`, then `CXX_<target triple>`, then `CXX`; else `c++`. A value
//! may start with a wrapper, as in `sccache c++`. The sources compile as a
//! few translation units, in parallel (see `unity_units`).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::ErrorKind;
use std::path::{Path, PathBuf};
use std::process::{exit, Child, Command};

pub struct Library<'a> {
    /// The archive is `lib<name>.a`.
    pub name: &'a str,
    /// The checkout: every path below is relative to it, and object files
    /// name it `.`.
    pub root: &'a Path,
    /// Folders whose `.cc` files are compiled, with their subfolders but
    /// `testing/`, and without unit tests (`*_test.cc`).
    pub source_dirs: &'a [&'a str],
    /// Files of those folders that stay out.
    pub excluded: &'a [&'a str],
    /// Folders searched for `#include`s.
    pub include_dirs: &'a [&'a str],
    /// The machine the library runs on: `HOST` for a proc macro, `TARGET`
    /// for a program. It names both cargo's variable with the machine's
    /// triple and the prefix of the compiler's variable (`HOST_CXX`).
    pub machine: &'a str,
}

pub fn build(library: &Library) {
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR"));
    let prefix = library.machine;
    let triple = env::var(prefix).unwrap_or_else(|_| panic!("cargo sets {prefix}"));
    let excluded: Vec<PathBuf> = library
        .excluded
        .iter()
        .map(|file| library.root.join(file))
        .collect();

    let mut sources = Vec::new();
    for dir in library.source_dirs {
        collect_files(&library.root.join(dir), &excluded, &mut sources);
    }
    sources.sort();
    for file in &sources {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    let sources: Vec<PathBuf> = sources
        .into_iter()
        .filter(|file| file.extension().is_some_and(|ext| ext == "cc"))
        .collect();

    let compiler = tool_command(&variables(prefix, "CXX", &triple), "c++");
    let archiver = tool_command(&variables(prefix, "AR", &triple), "ar");
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|jobs| jobs.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);
    // Object files carry the paths they were compiled from; map the
    // checkout and the output folder to `.` so no path of the build machine
    // ends up in them.
    let prefix_maps = [library.root, out_dir.as_path()].map(|dir| {
        let mut flag = OsString::from("-ffile-prefix-map=");
        flag.push(dir.as_os_str());
        flag.push("=.");
        flag
    });

    let mut objects = Vec::new();
    let mut running: Vec<(Child, PathBuf)> = Vec::new();
    for (index, unit) in unity_units(&sources, jobs).iter().enumerate() {
        let source = out_dir.join(format!("{}_{index}.cc", library.name));
        let includes: String = unit
            .iter()
            .map(|file| format!("#include \"{}\"\n", file.display()))
            .collect();
        fs::write(&source, includes)
            .unwrap_or_else(|error| fail(&format!("cannot write {}: {error}", source.display())));
        let object = source.with_extension("o");
        let mut command = compiler.command();
        // `-O1` expands within a few percent as fast as `-O2` does, and
        // compiles in two thirds of its time; bench/README.md has the figures.
        command
            .args(["-std=c++17", "-O1", "-fPIC", "-c"])
            .args(&prefix_maps);
        for dir in library.include_dirs {
            command.arg("-I").arg(library.root.join(dir));
        }
        command.arg(&source).arg("-o").arg(&object);
        if running.len() == jobs {
            let (child, file) = running.remove(0);
            wait_for(child, &file);
        }
        running.push((spawn(&mut command, &compiler, prefix), source));
        objects.push(object);
    }
    for (child, file) in running {
        wait_for(child, &file);
    }

    let archive_name = format!("lib{}.a", library.name);
    let archive_path = out_dir.join(&archive_name);
    let _ = fs::remove_file(&archive_path);
    let mut archive = archiver.command();
    archive.arg("crs").arg(&archive_path).args(&objects);
    wait_for(
        spawn(&mut archive, &archiver, prefix),
        Path::new(&archive_name),
    );

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", library.name);
    println!("cargo:rerun-if-env-changed=CXXSTDLIB");
    let runtime = env::var("CXXSTDLIB").unwrap_or_else(|_| {
        if triple.contains("apple") || triple.contains("freebsd") {
            "c++".into()
        } else {
            "stdc++".into()
        }
    });
    if !runtime.is_empty() {
        println!("cargo:rustc-link-lib={runtime}");
    }
}

/// The most translation units the sources are compiled as.
const MAX_UNITS: usize = 4;

/// The sources, shared out among a unit per job, up to `MAX_UNITS`: each
/// unit includes its sources one after the other. Every unit parses the
/// standard headers once, which costs about as much as compiling a file of
/// the core, so a few large units build much faster than a unit per file;
/// the largest files go first, each to the unit with the fewest bytes.
fn unity_units(sources: &[PathBuf], jobs: usize) -> Vec<Vec<PathBuf>> {
    let count = jobs.clamp(1, MAX_UNITS).min(sources.len().max(1));
    let mut by_size: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|file| (fs::metadata(file).map_or(0, |meta| meta.len()), file))
        .collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut units: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); count];
    for (size, file) in by_size {
        let lightest = units
            .iter_mut()
            .min_by_key(|(bytes, _)| *bytes)
            .expect("there is at least one unit");
        lightest.0 += size;
        lightest.1.push(file.clone());
    }
    units
        .into_iter()
        .map(|(_, mut files)| {
            files.sort();
            files
        })
        .collect()
}

/// `HOST_CXX`, `CXX_<triple>`, `CXX_<triple with underscores>`, `CXX`, in
/// the order they are tried.
fn variables(prefix: &str, tool: &str, triple: &str) -> [String; 4] {
    [
        format!("{prefix}_{tool}"),
        format!("{tool}_{triple}"),
        format!("{tool}_{}", triple.replace('-', "_")),
        tool.to_owned(),
    ]
}

/// The `.cc` sources and headers under `dir`: everything but the folders
/// named `testing`, the unit tests and the `excluded` files.
fn collect_files(dir: &Path, excluded: &[PathBuf], files: &mut Vec<PathBuf>) {
    println!("cargo:rerun-if-changed={}", dir.display());
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = fs::read_dir(&dir)
            .unwrap_or_else(|error| fail(&format!("cannot read {}: {error}", dir.display())));
        for entry in entries.flatten() {
            let path = entry.path();
            let name = entry.file_name().to_string_lossy().into_owned();
            if path.is_dir() {
                if name != "testing" {
                    println!("cargo:rerun-if-changed={}", path.display());
                    pending.push(path);
                }
            } else if (name.ends_with(".cc") || name.ends_with(".h"))
                && !name.ends_with("_test.cc")
                && !excluded.contains(&path)
            {
                files.push(path);
            }
        }
    }
}

/// A program named by the first of `variables` that is set, with any
/// leading wrapper words, or `default`.
struct Tool {
    words: Vec<String>,
    variable: Option<String>,
}

fn tool_command(variables: &[String], default: &str) -> Tool {
    for variable in variables {
        println!("cargo:rerun-if-env-changed={variable}");
    }
    for variable in variables {
        if let Ok(value) = env::var(variable) {
            let words: Vec<String> = value.split_whitespace().map(str::to_owned).collect();
            if !words.is_empty() {
                return Tool {
                    words,
                    variable: Some(variable.clone()),
                };
            }
        }
    }
    Tool {
        words: vec![default.to_owned()],
        variable: None,
    }
}

impl Tool {
    fn command(&self) -> Command {
        let mut command = Command::new(&self.words[0]);
        command.args(&self.words[1..]);
        command
    }
}

fn spawn(command: &mut Command, tool: &Tool, prefix: &str) -> Child {
    command.spawn().unwrap_or_else(|error| {
        let named = match &tool.variable {
            Some(variable) => format!("`{}` (from {variable})", tool.words.join(" ")),
            None => format!("`{}`", tool.words[0]),
        };
        if error.kind() == ErrorKind::NotFound {
            let package = env::var("CARGO_PKG_NAME").unwrap_or_default();
            fail(&format!(
                "{package} needs a C++17 compiler and `ar` to build its core, and {named} was not found. \
                 Install one (on Debian or Ubuntu: `apt-get install g++`), or name it with {prefix}_CXX or CXX."
            ))
        }
        fail(&format!("cannot run {named}: {error}"))
    })
}

fn wait_for(mut child: Child, file: &Path) {
    match child.wait() {
        Ok(status) if status.success() => {}
        Ok(status) => fail(&format!("building {} failed ({status})", file.display())),
        Err(error) => fail(&format!("building {} failed: {error}", file.display())),
    }
}

fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    exit(1)
}
