//! Compiles the C++ core into a static library and links it.
//!
//! A proc macro runs on the host, so the compiler is the host's:
//! `HOST_CXX`, then `CXX_<host triple>`, then `CXX`, else `c++`. A value may
//! start with a wrapper, as in `sccache c++`. The sources compile in
//! parallel, one compiler process each.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::ErrorKind;
use std::path::{Path, PathBuf};
use std::process::{exit, Child, Command};

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR"));
    let host = env::var("HOST").expect("cargo sets HOST");
    let source_root = manifest_dir.join("src");

    let mut sources = Vec::new();
    collect_core_files(&source_root, &mut sources);
    sources.sort();
    for file in &sources {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    let sources: Vec<PathBuf> = sources
        .into_iter()
        .filter(|file| file.extension().is_some_and(|ext| ext == "cc"))
        .collect();

    let compiler = tool_command(
        &[
            "HOST_CXX".into(),
            format!("CXX_{host}"),
            format!("CXX_{}", host.replace('-', "_")),
            "CXX".into(),
        ],
        "c++",
    );
    let archiver = tool_command(
        &[
            "HOST_AR".into(),
            format!("AR_{host}"),
            format!("AR_{}", host.replace('-', "_")),
            "AR".into(),
        ],
        "ar",
    );
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|jobs| jobs.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);
    // Object files carry the paths they were compiled from; map the
    // checkout to `.` so no path of the build machine ends up in them.
    let prefix_map = {
        let mut flag = OsString::from("-ffile-prefix-map=");
        flag.push(manifest_dir.as_os_str());
        flag.push("=.");
        flag
    };

    let mut objects = Vec::new();
    let mut running: Vec<(Child, PathBuf)> = Vec::new();
    for source in &sources {
        let relative = source
            .strip_prefix(&source_root)
            .expect("sources lie under src/");
        let object = out_dir
            .join(relative.to_string_lossy().replace(['/', '\\'], "_"))
            .with_extension("o");
        let mut command = compiler.command();
        command
            .args(["-std=c++17", "-O2", "-fPIC", "-c"])
            .arg(&prefix_map)
            .arg("-I")
            .arg(&source_root)
            .arg(source)
            .arg("-o")
            .arg(&object);
        if running.len() == jobs {
            let (child, file) = running.remove(0);
            wait_for(child, &file);
        }
        running.push((spawn(&mut command, &compiler), source.clone()));
        objects.push(object);
    }
    for (child, file) in running {
        wait_for(child, &file);
    }

    let library = out_dir.join("libzorv_core.a");
    let _ = fs::remove_file(&library);
    let mut archive = archiver.command();
    archive.arg("crs").arg(&library).args(&objects);
    wait_for(spawn(&mut archive, &archiver), Path::new("libzorv_core.a"));

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=zorv_core");
    println!("cargo:rerun-if-env-changed=CXXSTDLIB");
    let runtime = env::var("CXXSTDLIB").unwrap_or_else(|_| {
        if host.contains("apple") || host.contains("freebsd") {
            "c++".into()
        } else {
            "stdc++".into()
        }
    });
    if !runtime.is_empty() {
        println!("cargo:rustc-link-lib={runtime}");
    }
}

/// The core's `.cc` sources and headers: everything under `src/` but the
/// unit tests and their helpers.
fn collect_core_files(dir: &Path, files: &mut Vec<PathBuf>) {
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
            } else if (name.ends_with(".cc") || name.ends_with(".h")) && !name.ends_with("_test.cc")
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

fn spawn(command: &mut Command, tool: &Tool) -> Child {
    command.spawn().unwrap_or_else(|error| {
        let named = match &tool.variable {
            Some(variable) => format!("`{}` (from {variable})", tool.words.join(" ")),
            None => format!("`{}`", tool.words[0]),
        };
        if error.kind() == ErrorKind::NotFound {
            fail(&format!(
                "zorv-derive needs a C++17 compiler and `ar` to build its core, and {named} was not found. \
                 Install one (on Debian or Ubuntu: `apt-get install g++`), or name it with HOST_CXX or CXX."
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
