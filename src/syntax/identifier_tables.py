#!/usr/bin/env python3
"""Writes identifier_tables.h, the data of identifier.cc.

The roles of code points come from the host itself: a proc-macro crate
(tests/support/identifier_oracle.rs) asks `proc_macro::Ident::new` about
every code point, alone and after an `a`, and the host's `{:?}` which code
points it writes as `\\u{...}`. The host normalises a text to NFC before it
checks it, so a code point that fails where it stands decides a refusal only
when normalisation cannot change it: that comes from Python's Unicode
database. A failing code point that normalisation may replace, absorb or
rebuild, and one that database does not know, gets no role: the core then
leaves the text to the host.

Run it from anywhere with the toolchain whose host the tables describe:
    python3 src/syntax/identifier_tables.py
tests/host_identifiers.rs fails when the host and the tables part.
"""

import pathlib
import subprocess
import sys
import tempfile
import unicodedata

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
ORACLE = ROOT / "tests" / "support" / "identifier_oracle.rs"
OUTPUT = HERE / "identifier_tables.h"

MAX_CODE_POINT = 0x10FFFF


def ask_host():
    """The host's role of every code point, and its escaped runs."""
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        (work / "oracle" / "src").mkdir(parents=True)
        (work / "oracle" / "Cargo.toml").write_text(
            '[package]\nname = "identifier-oracle"\nversion = "0.0.0"\nedition = "2021"\n'
            "[lib]\nproc-macro = true\n[workspace]\n"
        )
        (work / "oracle" / "src" / "lib.rs").write_text(ORACLE.read_text())
        (work / "asker" / "src").mkdir(parents=True)
        (work / "asker" / "Cargo.toml").write_text(
            '[package]\nname = "identifier-asker"\nversion = "0.0.0"\nedition = "2021"\n'
            '[dependencies]\nidentifier-oracle = { path = "../oracle" }\n[workspace]\n'
        )
        (work / "asker" / "src" / "main.rs").write_text(
            "identifier_oracle::roles!(0x0 0x10ffff);\n"
            "identifier_oracle::debug_escaped!();\n"
            'fn main() { print!("{ROLES}=\\n{DEBUG_ESCAPED}"); }\n'
        )
        output = subprocess.run(
            ["cargo", "run", "--offline", "--quiet"],
            cwd=work / "asker",
            check=True,
            capture_output=True,
            text=True,
        ).stdout
    roles_text, escaped_text = output.split("=\n")
    roles = {}
    for line in roles_text.splitlines():
        first, last, role = line.split()
        for code in range(int(first, 16), int(last, 16) + 1):
            roles[code] = role
    escaped = [tuple(int(bound, 16) for bound in line.split()) for line in escaped_text.splitlines()]
    return roles, escaped


def normalisation_sets():
    """Code points that NFC may rebuild (`decomposable`), that it may absorb
    into the starter before them (`second`), and the primary composites that
    each starter may become (`composites`)."""
    decomposable = set()
    second = set()
    composites = {}
    for code in range(MAX_CODE_POINT + 1):
        character = chr(code)
        if unicodedata.normalize("NFD", character) != character:
            decomposable.add(code)
        mapping = unicodedata.decomposition(character)
        if not mapping or mapping.startswith("<"):
            continue
        parts = [int(part, 16) for part in mapping.split()]
        if len(parts) == 2 and unicodedata.normalize("NFC", chr(parts[0]) + chr(parts[1])) == character:
            second.add(parts[1])
            composites.setdefault(parts[0], []).append(code)
    return decomposable, second, composites


def table_roles(host_roles):
    """The role that the core may rely on, per code point, or None."""
    decomposable, second, composites = normalisation_sets()
    passes_start = {"start": True, "continue": False, "never": False, "start-only": True}
    passes_after = {"start": True, "continue": True, "never": False, "start-only": False}
    roles = {}
    for code in range(MAX_CODE_POINT + 1):
        if 0xD800 <= code <= 0xDFFF:
            continue
        role = host_roles[code]
        character = chr(code)
        if unicodedata.combining(character) and passes_start[role]:
            sys.exit(f"U+{code:04X} reorders under NFC and may start an identifier")
        if role == "start":
            roles[code] = "Start"
            continue
        if unicodedata.category(character) == "Cn" or code in decomposable or role == "start-only":
            continue
        improved = any(
            (passes_start[host_roles[composite]] and not passes_start[role])
            or (passes_after[host_roles[composite]] and not passes_after[role])
            for composite in composites.get(code, [])
        )
        if improved:
            continue
        if role == "continue":
            roles[code] = "Continue"
        elif code not in second:
            roles[code] = "Never"
    return roles


def runs(codes, value_of):
    """Runs (first, last, value) of consecutive codes with one value."""
    result = []
    for code in sorted(codes):
        value = value_of(code)
        if result and result[-1][1] + 1 == code and result[-1][2] == value:
            result[-1][1] = code
        else:
            result.append([code, code, value])
    return result


def role_starts(role_runs):
    """Where each run of one role starts, as its first code point times four
    plus its role's number; a code point in no run gets `Unknown`."""
    numbers = {"Start": 0, "Continue": 1, "Never": 2, "Unknown": 3}
    starts = []
    end = 0
    for first, last, role in role_runs:
        if first != end:
            starts.append(end << 2 | numbers["Unknown"])
        starts.append(first << 2 | numbers[role])
        end = last + 1
    if end <= MAX_CODE_POINT:
        starts.append(end << 2 | numbers["Unknown"])
    return starts


def run_bounds(ranges):
    """Each run's first code point and the one after its last, in order."""
    bounds = []
    for first, last in ranges:
        if bounds and bounds[-1] >= first:
            sys.exit(f"the runs at U+{first:04X} touch or overlap")
        bounds += [first, last + 1]
    return bounds


def string_lines(values):
    """`values` as the lines of a char32_t string literal, eight a line."""
    return [
        '    U"' + "".join(f"\\x{value:08X}" for value in values[at : at + 8]) + '"'
        for at in range(0, len(values), 8)
    ]


def main():
    host_roles, escaped = ask_host()
    roles = table_roles(host_roles)
    role_runs = runs(roles, roles.get)
    rustc = subprocess.run(["rustc", "--version"], check=True, capture_output=True, text=True).stdout.strip()
    lines = [
        "// The roles of code points in identifiers and their quoting in the host's",
        "// refusal: generated by identifier_tables.py, do not edit. Host:",
        f"// {rustc}; normalisation: the Unicode Character Database",
        f"// {unicodedata.unidata_version}.",
        "//",
        "// Each table is a string literal of code points, which a compiler reads",
        "// in a small part of the time that an array of as many numbers or",
        "// structs takes; its last element is the literal's terminating zero.",
        "#pragma once",
        "",
        "namespace zorv::identifier_tables {",
        "",
        "/// What a code point does to a text that holds it, whatever surrounds it.",
        "enum class Role : unsigned char {",
        "  Start,     ///< may start an identifier and go on with one",
        "  Continue,  ///< may go on with an identifier, never start one",
        "  Never,     ///< is never in an identifier, even after normalisation",
        "  Unknown,   ///< none that the core relies on: normalisation may change",
        "             ///< it, or the Unicode data here does not know it",
        "};",
        "",
        "/// The runs of code points by role, in order, each as its first code",
        "/// point times four plus its role: a code point has the role of the last",
        "/// run that starts at or before it.",
        "constexpr char32_t kRoleRuns[] =",
    ]
    lines += string_lines(role_starts(role_runs))
    lines[-1] += ";"
    lines += [
        "",
        "/// The bounds of the runs of code points that the host's `{:?}` of a",
        "/// string writes as `\\u{...}`, in order: each run's first code point and",
        "/// the one after its last. A code point is escaped when an odd number of",
        "/// bounds lie at or before it.",
        "constexpr char32_t kDebugEscapedBounds[] =",
    ]
    lines += string_lines(run_bounds(escaped))
    lines[-1] += ";"
    lines += ["", "}  // namespace zorv::identifier_tables", ""]
    OUTPUT.write_text("\n".join(lines))
    print(f"{OUTPUT.relative_to(ROOT)}: {len(role_runs)} role runs, {len(escaped)} escaped runs")


if __name__ == "__main__":
    main()
