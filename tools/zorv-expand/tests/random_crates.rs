//! The viewer shows what the compiler expands, for crates of many modules
//! that a seeded generator writes: modules inline, in files of their own,
//! in `mod.rs`, under `#[path]` and `#[cfg_attr(..., path)]`, with outer
//! and inner `cfg`s; the derives named through imports, re-exports, glob
//! imports and the root's `extern crate`, in `cfg_attr`s and in the tokens
//! of macro invocations; macro definitions whose attributes are the
//! macro's own grammar. For every crate that the compiler expands
//! (`-Zunpretty=expanded`, which `RUSTC_BOOTSTRAP=1` lets a stable toolchain
//! print), the viewer must show the same impls, compared without white
//! space and in any order, and report no error or warning.
//!
//! `ZORV_RANDOM_CRATES` sets how many crates (150 by default) and
//! `ZORV_RANDOM_SEED` the first seed (1 by default); each crate has a seed of
//! its own, the first and those after it, which a failure names.

use std::collections::BTreeMap;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

// The seeded generator of the derive crate's generated tests.
#[path = "../../../tests/support/split_mix.rs"]
mod split_mix;
#[path = "support/viewer.rs"]
mod support;

use split_mix::Rng;
use support::{checkout, viewer};

/// The derives, and whether each takes a newtype (or else an enum or a
/// unit struct).
const NEWTYPE_DERIVES: [&str; 9] = [
    "ZorvOps",
    "ZorvCast",
    "Zero",
    "One",
    "Zorv",
    "Float",
    "Signed",
    "FromPrimitive",
    "ToPrimitive",
];
const ENUM_DERIVES: [&str; 2] = ["FromPrimitive", "ToPrimitive"];

/// The options of one configuration: `unix` holds on the machines of the
/// tests, `feature = "a"` and `zorv_gen` as the crate chooses.
struct Options {
    feature_a: bool,
    zorv_gen: bool,
}

/// A predicate and whether it holds.
struct Predicate {
    text: &'static str,
    holds: bool,
}

impl Options {
    fn predicates(&self) -> Vec<Predicate> {
        let p = |text, holds| Predicate { text, holds };
        vec![
            p("unix", true),
            p("windows", false),
            p("any()", false),
            p("all()", true),
            p("not(windows)", true),
            p("debug_assertions", true),
            p("feature = \"a\"", self.feature_a),
            p("not(feature = \"a\")", !self.feature_a),
            p("zorv_gen", self.zorv_gen),
            p("all(unix, zorv_gen)", self.zorv_gen),
            p("any(windows, feature = \"a\")", self.feature_a),
        ]
    }
}

/// Where a module's code goes: its file, and the directory of the files of
/// the modules it declares, when it may declare any.
#[derive(Clone)]
struct Place {
    /// Its path in the crate, `crate::a::b`.
    path: String,
    child_dir: Option<PathBuf>,
    /// The directory that its `#[path]`s are relative to.
    path_dir: PathBuf,
    /// Whether it is there, and every module around it, once cfg applies.
    there: bool,
    depth: usize,
    /// Derive names that its parent's scope binds, which `super::` and
    /// `use super::*;` reach: (derive, name).
    parent_names: Vec<(&'static str, String)>,
}

struct Generator {
    rng: Rng,
    predicates: Vec<Predicate>,
    files: BTreeMap<PathBuf, String>,
    /// Ways that name a derive anywhere in the crate: (derive, path).
    global: Vec<(&'static str, String)>,
    next_name: usize,
}

impl Generator {
    fn fresh(&mut self, prefix: &str) -> String {
        self.next_name += 1;
        format!("{prefix}{}", self.next_name)
    }

    fn predicate(&mut self) -> (&'static str, bool) {
        let predicate = self.rng.pick(&self.predicates);
        (predicate.text, predicate.holds)
    }

    /// A way to name `derive` in a module whose own and glob-imported names
    /// are `local`.
    fn name_of(&mut self, derive: &'static str, local: &[(&'static str, String)]) -> String {
        let mut ways: Vec<String> = self
            .global
            .iter()
            .chain(local)
            .filter(|(d, _)| *d == derive)
            .map(|(_, way)| way.clone())
            .collect();
        ways.push(format!("::zorv_derive::{derive}"));
        self.rng.pick(&ways).clone()
    }

    /// The attributes and the definition of one type, in a module whose
    /// names are `local`; `uses_num` when `num` names the trait crate there.
    fn derived_type(&mut self, local: &[(&'static str, String)], uses_num: bool) -> String {
        let name = self.fresh("T");
        let mut out = String::new();
        if self.rng.chance(20) {
            let (p, _) = self.predicate();
            out += &format!("#[cfg({p})]\n");
        }
        if self.rng.chance(10) {
            let (p, _) = self.predicate();
            let (q, _) = self.predicate();
            out += &format!("#[cfg_attr({p}, cfg({q}))]\n");
        }
        let kind = self.rng.below(3);
        let pool: &[&'static str] = match kind {
            0 => &NEWTYPE_DERIVES,
            1 => &ENUM_DERIVES,
            _ => &["Unsigned"],
        };
        let count = 1 + self.rng.below(pool.len().min(3) as u64);
        let mut derives: Vec<&'static str> = Vec::new();
        for _ in 0..count {
            let derive = *self.rng.pick(pool);
            if !derives.contains(&derive) {
                derives.push(derive);
            }
        }
        let mut plain = Vec::new();
        // Whether a derive that applies brings in the helper.
        let mut introduced = false;
        for derive in derives {
            let path = self.name_of(derive, local);
            let (p, holds) = self.predicate();
            if self.rng.chance(10) {
                let (q, also) = self.predicate();
                out += &format!("#[cfg_attr({p}, cfg_attr({q}, derive({path})))]\n");
                introduced = introduced || (holds && also && derive != "ZorvOps");
            } else if self.rng.chance(20) {
                out += &format!("#[cfg_attr({p}, derive({path}))]\n");
                introduced = introduced || (holds && derive != "ZorvOps");
            } else {
                plain.push(path);
                introduced = introduced || derive != "ZorvOps";
            }
        }
        if !plain.is_empty() {
            let attribute = if self.rng.chance(15) {
                "core::prelude::v1::derive"
            } else {
                "derive"
            };
            out += &format!("#[{attribute}({})]\n", plain.join(", "));
        }
        // The helper comes after every derive.
        if uses_num && introduced && self.rng.chance(30) {
            if self.rng.chance(50) {
                out += "#[zorv_traits = \"num\"]\n";
            } else {
                let (p, _) = self.predicate();
                out += &format!("#[cfg_attr({p}, zorv_traits = \"num\")]\n");
            }
        }
        match kind {
            0 => {
                let hidden = if self.rng.chance(25) {
                    "#[cfg(any())] u8, "
                } else {
                    ""
                };
                let inner = self.rng.pick(&["f64", "f32", "i32", "u8"]);
                out += &format!("pub struct {name}({hidden}{inner});\n");
            }
            1 => {
                let mut variants = Vec::new();
                for k in 0..1 + self.rng.below(4) {
                    let mut variant = String::new();
                    if self.rng.chance(25) {
                        let (p, _) = self.predicate();
                        variant += &format!("#[cfg({p})] ");
                    }
                    variant += &format!("V{k}");
                    if self.rng.chance(20) {
                        variant += &format!(" = {}", 10 * k + 3);
                    }
                    variants.push(variant);
                }
                out += &format!("pub enum {name} {{ {} }}\n", variants.join(", "));
            }
            _ => out += &format!("pub struct {name};\n"),
        }
        out
    }

    /// The items of a module at `place`, the tokens between its braces or
    /// of its file, without its inner attributes.
    fn module_body(&mut self, place: &Place) -> String {
        let mut out = String::new();
        let mut local: Vec<(&'static str, String)> = Vec::new();
        // A glob import, one at most, so that no two bring in one name.
        let glob = self.rng.below(4);
        if glob == 0 && place.depth > 0 {
            out += "use super::*;\n";
            local.extend(place.parent_names.iter().cloned());
        } else if glob == 1 {
            out += "use crate::re::*;\n";
            local.extend(
                self.global
                    .iter()
                    .filter(|(_, way)| way.starts_with("crate::re::"))
                    .map(|(derive, way)| {
                        (*derive, way.trim_start_matches("crate::re::").to_owned())
                    }),
            );
        }
        if place.depth > 0 {
            for (derive, name) in &place.parent_names {
                if self.rng.chance(30) {
                    local.push((derive, format!("super::{name}")));
                }
            }
        }
        // Imports of its own, which shadow what a glob brings.
        let mut own: Vec<(&'static str, String)> = Vec::new();
        for _ in 0..self.rng.below(3) {
            let derive = *self.rng.pick(&NEWTYPE_DERIVES[..]);
            let alias = self.fresh(derive);
            if own.iter().any(|(d, _)| *d == derive) {
                continue;
            }
            // A public one is a re-export that every module reaches, through
            // the modules around it.
            if self.rng.chance(40) && place.depth > 0 {
                out += &format!("pub use zorv_derive::{derive} as {alias};\n");
                if place.there {
                    self.global
                        .push((derive, format!("{}::{alias}", place.path)));
                }
            } else {
                out += &format!("use zorv_derive::{derive} as {alias};\n");
            }
            local.push((derive, format!("self::{alias}")));
            own.push((derive, alias));
        }
        if self.rng.chance(20) && !own.iter().any(|(d, _)| *d == "Unsigned") {
            out += "use zorv_derive::{Unsigned};\n";
            own.push(("Unsigned", "Unsigned".to_owned()));
        }
        local.extend(own.iter().cloned());
        let uses_num = self.rng.chance(40);
        if uses_num {
            out += "#[allow(unused_imports)]\nuse zorv_traits as num;\n";
        }
        for _ in 0..1 + self.rng.below(3) {
            out += &self.derived_type(&local, uses_num);
        }
        if self.rng.chance(30) {
            let inner = self.derived_type(&local, uses_num);
            out += &format!("items! {{\n{inner}}}\n");
        }
        // A `cfg_if!` of the crate's own, which `cfg_if!` of the crate of that
        // name reads as.
        if self.rng.chance(25) {
            let (p, _) = self.predicate();
            let taken = self.derived_type(&local, uses_num);
            out += &format!("cfg_if! {{\nif #[cfg({p})] {{\n{taken}}}");
            if self.rng.chance(60) {
                let other = self.derived_type(&local, uses_num);
                out += &format!(" else {{\n{other}}}");
            }
            out += "\n}\n";
        }
        if self.rng.chance(20) {
            out += &format!(
                "drop_cfgs! {{ #[cfg zorv] #[cfg(a, b)] struct {}; }}\n",
                self.fresh("D")
            );
        }
        if self.rng.chance(15) {
            out += "macro_rules! local_template { ($n:ident) => { #[cfg($n)] #[cfg(a, b)] \
                    #[derive(::zorv_derive::Zero)] struct $n(f64); }; }\n";
        }
        if place.depth < 3 {
            for _ in 0..self.rng.below(3) {
                out += &self.child_module(place, &local);
            }
        }
        out
    }

    /// A module declared in the module at `place`, and its file if it has
    /// one.
    fn child_module(&mut self, place: &Place, names: &[(&'static str, String)]) -> String {
        let name = self.fresh("m");
        let mut out = String::new();
        let mut present = true;
        if self.rng.chance(20) {
            let (p, holds) = self.predicate();
            out += &format!("#[cfg({p})]\n");
            present = holds;
        }
        let mut inner = String::new();
        // Whether the module and those around it are there.
        let mut there = place.there && present;
        if self.rng.chance(20) {
            let (p, holds) = self.predicate();
            inner = if self.rng.chance(50) {
                there = there && holds;
                format!("#![cfg({p})]\n")
            } else {
                let (q, also) = self.predicate();
                there = there && (!holds || also);
                format!("#![cfg_attr({p}, cfg({q}))]\n")
            };
        }
        let kind = if place.child_dir.is_some() {
            self.rng.below(5)
        } else {
            0
        };
        let child_place = |child_dir: Option<PathBuf>, path_dir: PathBuf| Place {
            path: format!("{}::{name}", place.path),
            child_dir,
            path_dir,
            there,
            depth: place.depth + 1,
            parent_names: names
                .iter()
                .filter(|(_, name)| !name.contains("::"))
                .cloned()
                .collect(),
        };
        let dir = place.child_dir.clone().unwrap_or_default();
        match kind {
            0 => {
                // Its `#[path]`s are relative to the directory its files
                // would be in, in a file of either kind.
                let child_dir = place.child_dir.as_ref().map(|dir| dir.join(&name));
                let path_dir = child_dir.clone().unwrap_or_default();
                let body = self.module_body(&child_place(child_dir, path_dir));
                out += &format!("pub mod {name} {{\n{inner}{body}}}\n");
            }
            1 | 2 => {
                // `a.rs` takes paths from its directory, `a/mod.rs` from `a/`.
                let (file, path_dir) = if kind == 1 {
                    (dir.join(format!("{name}.rs")), dir.clone())
                } else {
                    (dir.join(&name).join("mod.rs"), dir.join(&name))
                };
                out += &format!("pub mod {name};\n");
                if present {
                    let body = self.module_body(&child_place(Some(dir.join(&name)), path_dir));
                    self.files.insert(file, format!("{inner}{body}"));
                }
            }
            _ => {
                // A path of its own, which the files of its children would
                // be relative to: it declares none.
                let custom = format!("{name}_at.rs");
                let file = if kind == 3 {
                    out += &format!("#[path = \"{custom}\"]\n");
                    place.path_dir.join(&custom)
                } else {
                    let (p, holds) = self.predicate();
                    out += &format!("#[cfg_attr({p}, path = \"{custom}\")]\n");
                    if holds {
                        place.path_dir.join(&custom)
                    } else {
                        dir.join(format!("{name}.rs"))
                    }
                };
                out += &format!("pub mod {name};\n");
                if present {
                    let body = self.module_body(&child_place(None, PathBuf::new()));
                    self.files.insert(file, format!("{inner}{body}"));
                }
            }
        }
        out
    }
}

/// The files of the crate of `seed`, relative to its `src/`, and its
/// options.
fn random_crate(seed: u64) -> (BTreeMap<PathBuf, String>, Options) {
    let mut rng = Rng::new(seed);
    let options = Options {
        feature_a: rng.chance(50),
        zorv_gen: rng.chance(50),
    };
    let mut generator = Generator {
        rng,
        predicates: options.predicates(),
        files: BTreeMap::new(),
        global: Vec::new(),
        next_name: 0,
    };
    let mut root = String::from(
        "#![allow(unexpected_cfgs, unused_imports, unused_macros, dead_code)]\n\
         macro_rules! items { ($($i:item)*) => { $($i)* }; }\n\
         macro_rules! drop_cfgs { ($(#[cfg $c:tt])* struct $n:ident;) => {}; }\n\
         macro_rules! cfg_if {\n\
             (if #[cfg($m:meta)] { $($a:item)* } else { $($b:item)* }) => \
             { $(#[cfg($m)] $a)* $(#[cfg(not($m))] $b)* };\n\
             (if #[cfg($m:meta)] { $($a:item)* }) => { $(#[cfg($m)] $a)* };\n\
         }\n\
         macro_rules! templates { ($(#[cfg $c:tt])* $i:item) => { $(#[cfg $c])* $i }; \
         (? #[cfg $($a:tt)*]) => { #[derive(::zorv_derive::One)] struct Never(f64); }; }\n",
    );
    if generator.rng.chance(20) {
        // Every derive by its bare name, in every module.
        root += "#[macro_use]\nextern crate zorv_derive;\n";
        for derive in NEWTYPE_DERIVES.iter().chain(["Unsigned"].iter()) {
            generator.global.push((derive, derive.to_string()));
        }
    }
    if generator.rng.chance(50) {
        root += "extern crate zorv_derive as zdx;\n";
        for derive in NEWTYPE_DERIVES.iter().chain(["Unsigned"].iter()) {
            generator.global.push((derive, format!("zdx::{derive}")));
        }
    }
    // A module of re-exports, inline or a file, whose names every module
    // reaches.
    let mut re = String::new();
    for derive in NEWTYPE_DERIVES.iter().chain(["Unsigned"].iter()) {
        if generator.rng.chance(50) {
            re += &format!("pub use zorv_derive::{{{derive} as R{derive}}};\n");
            generator
                .global
                .push((derive, format!("crate::re::R{derive}")));
        }
    }
    if generator.rng.chance(50) {
        root += &format!("pub mod re {{\n{re}}}\n");
    } else {
        root += "pub mod re;\n";
        generator.files.insert(PathBuf::from("re.rs"), re);
    }
    let mut root_names = Vec::new();
    for derive in NEWTYPE_DERIVES.iter().chain(["Unsigned"].iter()) {
        if generator.rng.chance(30) {
            let alias = format!("Root{derive}");
            root += &format!("use zorv_derive::{derive} as {alias};\n");
            generator.global.push((derive, format!("crate::{alias}")));
            root_names.push((*derive, alias));
        }
    }
    let place = Place {
        path: "crate".into(),
        child_dir: Some(PathBuf::new()),
        path_dir: PathBuf::new(),
        there: true,
        depth: 0,
        parent_names: Vec::new(),
    };
    root += &generator.module_body(&place);
    generator.files.insert(PathBuf::from("lib.rs"), root);
    (generator.files, options)
}

/// The proc macro and the trait crate, built once, as `--extern` options.
fn externs() -> Vec<String> {
    let root = checkout();
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("random-crates-deps");
    fs::create_dir_all(dir.join("src")).expect("a writable target folder");
    let manifest = format!(
        "[package]\nname = \"random-crates-deps\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\nzorv-derive = {{ path = {derive:?} }}\nzorv-traits = {{ path = {traits:?} }}\n\n[workspace]\n",
        derive = root.display().to_string(),
        traits = root.join("traits").display().to_string(),
    );
    fs::write(dir.join("Cargo.toml"), manifest).expect("a writable target folder");
    fs::write(dir.join("src/lib.rs"), "").expect("a writable target folder");
    let cargo = option_env!("CARGO").unwrap_or("cargo");
    let output = Command::new(cargo)
        .current_dir(&dir)
        .args(["build", "--offline", "--quiet", "--message-format=json"])
        .arg("--target-dir")
        .arg(Path::new(env!("CARGO_TARGET_TMPDIR")).join("generated-crates"))
        .env_remove("CARGO_TARGET_DIR")
        .output()
        .expect("cargo runs");
    assert!(
        output.status.success(),
        "{}",
        String::from_utf8_lossy(&output.stderr)
    );
    let messages = String::from_utf8(output.stdout).expect("cargo prints UTF-8");
    let mut externs = Vec::new();
    for (name, suffix) in [("zorv_derive", ".so\""), ("zorv_traits", ".rlib\"")] {
        let line = messages
            .lines()
            .find(|line| {
                line.contains("\"reason\":\"compiler-artifact\"")
                    && line.contains(&format!("\"name\":\"{name}\""))
                    && line.contains(suffix)
            })
            .unwrap_or_else(|| panic!("cargo builds {name}"));
        let end = line.find(suffix).expect("a file") + suffix.len() - 1;
        let start = line[..end].rfind('"').expect("a quoted file") + 1;
        externs.push(format!("{name}={}", &line[start..end]));
    }
    externs
}

/// The items that the derives generated: from a line that starts an impl
/// or the wrapper of one, at any indentation, to where its braces close.
fn derived_items(expanded: &str) -> Vec<String> {
    let mut items = Vec::new();
    let mut current: Option<(String, i64)> = None;
    for line in expanded.lines() {
        let trimmed = line.trim();
        if current.is_none()
            && (trimmed.starts_with("#[allow(non_upper_case_globals, unused_qualifications)]")
                || trimmed.starts_with("impl "))
        {
            current = Some((String::new(), 0));
        }
        if let Some((text, depth)) = &mut current {
            text.extend(trimmed.chars().filter(|c| !c.is_whitespace()));
            *depth += trimmed.matches('{').count() as i64 - trimmed.matches('}').count() as i64;
            if *depth == 0 && trimmed.contains('}') {
                items.push(std::mem::take(text));
                current = None;
            }
        }
    }
    items.sort();
    items
}

#[test]
fn the_viewer_shows_what_the_compiler_expands_for_random_crates() {
    let count: u64 = std::env::var("ZORV_RANDOM_CRATES")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(150);
    let first: u64 = std::env::var("ZORV_RANDOM_SEED")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(1);
    let externs = externs();
    let base = Path::new(env!("CARGO_TARGET_TMPDIR")).join("random-crates");
    let mut failures = String::new();
    let mut accepted = 0;
    let mut rejected = String::new();
    let mut impls = 0;
    for seed in first..first + count {
        let (files, options) = random_crate(seed);
        let dir = base.join(format!("seed-{seed}"));
        let _ = fs::remove_dir_all(&dir);
        for (path, text) in &files {
            let path = dir.join("src").join(path);
            fs::create_dir_all(path.parent().expect("a folder")).expect("a writable target folder");
            fs::write(&path, text).expect("a writable target folder");
        }
        let root = dir.join("src/lib.rs");
        let mut cfgs = Vec::new();
        if options.feature_a {
            cfgs.push("feature=\"a\"");
        }
        if options.zorv_gen {
            cfgs.push("zorv_gen");
        }
        let mut compiler = Command::new("rustc");
        compiler
            .env("RUSTC_BOOTSTRAP", "1")
            .args([
                "--edition",
                "2021",
                "--crate-type",
                "lib",
                "--crate-name",
                "random",
                "-Zunpretty=expanded",
            ])
            .arg(&root);
        for extern_crate in &externs {
            compiler.args(["--extern", extern_crate]);
        }
        for cfg in &cfgs {
            compiler.args(["--cfg", cfg]);
        }
        let compiled = compiler.output().expect("rustc runs");
        if !compiled.status.success() {
            let err = String::from_utf8_lossy(&compiled.stderr);
            let first = err
                .lines()
                .find(|line| line.starts_with("error"))
                .unwrap_or_default();
            rejected += &format!("\nthe compiler refuses seed {seed}: {first}");
            continue;
        }
        accepted += 1;
        let mut view = viewer();
        view.args(["--crate", "--no-rustfmt"]).arg(&root);
        for cfg in &cfgs {
            view.args(["--cfg", cfg]);
        }
        let viewed = view.output().expect("the viewer runs");
        let err = String::from_utf8_lossy(&viewed.stderr);
        let complaints: Vec<&str> = err
            .lines()
            .filter(|line| !line.starts_with("note"))
            .collect();
        if !viewed.status.success() || !complaints.is_empty() {
            failures += &format!(
                "seed {seed}: the viewer complains of a crate the compiler expands:\n{err}\n"
            );
            continue;
        }
        let compiler_items = derived_items(&String::from_utf8_lossy(&compiled.stdout));
        let viewer_items = derived_items(&String::from_utf8_lossy(&viewed.stdout));
        impls += compiler_items.len();
        if compiler_items != viewer_items {
            let missing: Vec<&String> = compiler_items
                .iter()
                .filter(|item| !viewer_items.contains(item))
                .collect();
            let extra: Vec<&String> = viewer_items
                .iter()
                .filter(|item| !compiler_items.contains(item))
                .collect();
            failures += &format!(
                "seed {seed} ({}): {} impls from the compiler, {} from the viewer\nonly the compiler's: {missing:?}\n\
                 only the viewer's: {extra:?}\n",
                dir.display(),
                compiler_items.len(),
                viewer_items.len()
            );
        }
    }
    assert!(failures.is_empty(), "{failures}");
    // The generator writes crates the compiler expands, most of the time.
    assert!(
        accepted * 10 >= count * 9,
        "the compiler expands only {accepted} of {count} crates, from seed {first}:{rejected}"
    );
    assert!(impls as u64 >= count, "only {impls} impls compared");
    eprintln!("{accepted} of {count} crates from seed {first} agree, {impls} impls{rejected}");
}
