//! Crates that a test writes out and builds against this workspace, offline.
//! They share one target directory, so the derives are built once for all.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};

/// Writes the crate `name` with `files` (paths relative to its root) and a
/// manifest that depends on the derives and the trait crate.
pub fn write(name: &str, files: &[(&str, &str)]) -> PathBuf {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let dependencies = format!(
        "[dependencies]\nzorv-derive = {{ path = {root:?} }}\nzorv-traits = {{ path = {traits:?} }}\n",
        root = root.display().to_string(),
        traits = root.join("traits").display().to_string(),
    );
    write_with_dependencies(name, &dependencies, files)
}

/// Writes the crate `name` with `files` and a manifest whose dependencies
/// are the table `dependencies`.
pub fn write_with_dependencies(name: &str, dependencies: &str, files: &[(&str, &str)]) -> PathBuf {
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(name);
    let manifest = format!(
        "[package]\nname = {name:?}\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         {dependencies}\n[workspace]\n"
    );
    write_file(&dir.join("Cargo.toml"), &manifest);
    for (path, contents) in files {
        write_file(&dir.join(path), contents);
    }
    dir
}

/// Runs cargo with `args` in the crate at `dir`.
pub fn cargo(dir: &Path, args: &[&str]) -> Output {
    let cargo = option_env!("CARGO").unwrap_or("cargo");
    Command::new(cargo)
        .current_dir(dir)
        .args(args)
        .arg("--offline")
        .arg("--target-dir")
        .arg(Path::new(env!("CARGO_TARGET_TMPDIR")).join("generated-crates"))
        .env_remove("CARGO_TARGET_DIR")
        .output()
        .expect("cargo runs")
}

fn write_file(path: &Path, contents: &str) {
    if let Some(parent) = path.parent() {
        fs::create_dir_all(parent).expect("a writable work folder");
    }
    // Unchanged files keep their times, so cargo does not rebuild them.
    if fs::read_to_string(path).ok().as_deref() != Some(contents) {
        fs::write(path, contents).expect("a writable work folder");
    }
}
