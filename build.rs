//! Compiles the C++ core as unity translation units, one per job slot, and
//! links it into the macro crate.

use std::fmt::Write as _;
use std::io::ErrorKind;
use std::path::{Path, PathBuf};
use std::process::{Command, ExitCode, Output};
use std::{env, fs};

/// The core's source directories; tests and tools live elsewhere.
const SOURCE_DIRS: &[&str] = &["src", "src/syntax", "src/utils", "src/make_ule", "src/make_varule"];

/// What a user can set that changes the C++ build, as `cc` reads it: each
/// base name also as `NAME_<target>`, `NAME_<target_with_underscores>` and
/// `HOST_NAME`/`TARGET_NAME`. `ARFLAGS` and the `CC_*` switches are read by
/// later `cc` releases than the oldest this crate accepts.
const TARGETED_VARIABLES: &[&str] = &["CXX", "CXXFLAGS", "CXXSTDLIB", "AR", "ARFLAGS"];
const PLAIN_VARIABLES: &[&str] = &[
    "CRATE_CC_NO_DEFAULTS",
    "CROSS_COMPILE",
    "RUSTC_WRAPPER",
    "CC_KNOWN_WRAPPER_CUSTOM",
    "CC_SHELL_ESCAPED_FLAGS",
    "CC_FORCE_DISABLE",
];

const MINIMUM_COMPILERS: &str = "g++ 10, clang 13 or MSVC 19.29 (Visual Studio 2019 16.10)";

fn main() -> ExitCode {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("cargo sets OUT_DIR"));
    let target = env::var("TARGET").expect("cargo sets TARGET");

    // Cargo shows a failed build script's whole stdout, so the directives
    // (and `cc`'s echo of every variable it reads) are held back until the
    // core has compiled: a failure then shows only its own message. A
    // failed script is run again next time whatever it printed.
    let mut directives = rerun_directives(&root, &target);

    let mut build = cc::Build::new();
    build.cpp(true).include(root.join("src")).cargo_metadata(false);
    let msvc = build.get_compiler().is_like_msvc();
    // Nothing in the core asks a type at run time, so RTTI is left out (the
    // exceptions it throws and catches don't need it). Exceptions stay for
    // the unit with the sources that throw or catch (THROWING_SOURCES): an
    // allocation failure must reach the boundary as an abort status, never
    // end the compiler.
    if msvc {
        build.flag("/std:c++20").flag("/EHsc").flag("/GR-");
    } else {
        build.flag("-std=c++20").flag("-fno-rtti");
    }
    // A warning from a newer compiler must never break a user's build; the
    // project's own CMake build is where warnings are errors.
    build.warnings(false).extra_warnings(false);
    // The macros run while users build in debug, so the core is optimised
    // even then, but for compile time first: `-Og` compiles as fast as
    // `-O0` and runs the expansions about seven times faster; `-O1` runs
    // them twice as fast again but costs about 1.5 s more per clean build.
    // Measured on g++ 12 with the unity units below, for the clean
    // `cargo build -j 2` of this crate and the expansion of 1000
    // derive(ULE) structs: -O0 3.6 s / 0.88 s, -Og 3.6 s / 0.12 s,
    // -O1 5.2 s / 0.06 s (compile / expand). A profile that asks for more
    // (OPT_LEVEL 2 or 3) gets it. MSVC has no `-Og`; it gets /O1. Debug
    // info would add about 3 s, and nobody steps through the core from a
    // Rust debugger.
    match env::var("OPT_LEVEL").as_deref() {
        Ok("2") => build.opt_level(2),
        Ok("3") => build.opt_level(3),
        _ if msvc => build.opt_level(1),
        _ => build.opt_level_str("g"),
    };
    build.debug(false);
    let compiler = build.get_compiler();

    let sources = core_files(&root, "cpp");
    for file in sources.iter().chain(&core_files(&root, "h")) {
        let _ = writeln!(directives, "cargo:rerun-if-changed={}", file.display());
    }

    // Header parsing is a fixed cost per translation unit, so the core is
    // compiled as no more units than there are jobs to run them: one unit
    // per job slot cargo gives us, each a unity file of whole sources. While
    // they compile, nothing else of this crate's graph can run.
    let jobs = env::var("NUM_JOBS").ok().and_then(|jobs| jobs.parse::<usize>().ok()).unwrap_or(1);
    let units = unity_units(&root, &sources, jobs.max(1), !msvc);
    let commands: Vec<(Command, PathBuf)> = units
        .iter()
        .enumerate()
        .map(|(i, unit)| {
            let unity_path = out_dir.join(format!("tessom_core_unity_{i}.cpp"));
            write_if_changed(&unity_path, &unit.text);
            let object = out_dir.join(format!("tessom_core_unity_{i}.o"));
            let mut command = compile_command(&compiler, msvc, &unity_path, &object);
            if !unit.exceptions {
                command.arg("-fno-exceptions").arg("-funwind-tables");
            }
            (command, object)
        })
        .collect();

    let results = jobs::run_all(commands);
    let mut failed = Vec::new();
    let mut objects = Vec::new();
    for (result, object) in results {
        match result {
            Ok(output) if output.status.success() => {
                forward(&output);
                objects.push(object);
            }
            Ok(output) => failed.push(output),
            Err(error) => {
                let tried = compiler_description(&compiler, &target);
                if error.kind() == ErrorKind::NotFound {
                    eprintln!("error: tessom-derive needs a C++20 compiler, and {tried} was not found.");
                } else {
                    eprintln!("error: tessom-derive needs a C++20 compiler, and {tried} could not be run: {error}.");
                }
                eprintln!("{}", how_to_choose(&target));
                return ExitCode::FAILURE;
            }
        }
    }
    if !failed.is_empty() {
        // A compiler without C++20 fails the core with hundreds of errors
        // that say nothing useful; a tiny unit of the features the core
        // uses tells that case apart from a real error in the core. It runs
        // only once the core has failed: up front it would add a compiler
        // start to every clean build (0.16 s with g++ 12, 0.24 s with
        // clang 14) to find what a failure finds for free.
        if !supports_cxx20(&compiler, msvc, &out_dir) {
            let tried = compiler_description(&compiler, &target);
            eprintln!("error: tessom-derive needs a C++20 compiler, and {tried} does not compile C++20.");
            eprintln!("{}", how_to_choose(&target));
            return ExitCode::FAILURE;
        }
        for output in &failed {
            forward(output);
        }
        eprintln!("error: compiling tessom-derive's C++ core failed ({})", failed[0].status);
        return ExitCode::FAILURE;
    }

    print!("{directives}");
    if !archive_at_once(&objects, &out_dir, &target) {
        for object in &objects {
            build.object(object);
        }
        build.cargo_metadata(true).compile("tessom_derive_core");
    }
    ExitCode::SUCCESS
}

/// cc archives in two steps, `ar cq` and then `ar s` for the index. Where
/// its archiver would be the host's plain `ar` and its C++ library
/// libstdc++ (a native Linux build, with none of the variables that choose
/// others), `ar crs` does both at once and the directives are cc's own;
/// anywhere else cc archives, as it knows each platform's tools.
fn archive_at_once(objects: &[PathBuf], out_dir: &Path, target: &str) -> bool {
    let native_linux = env::var("HOST").is_ok_and(|host| host == target)
        && target.contains("-linux-")
        && !target.contains("android");
    let chosen = ["AR", "ARFLAGS", "CXXSTDLIB"]
        .iter()
        .flat_map(|base| targeted_variables(base, target))
        .chain(["CROSS_COMPILE".to_string()])
        .any(|name| env::var_os(name).is_some());
    if !native_linux || chosen {
        return false;
    }
    let archive = out_dir.join("libtessom_derive_core.a");
    // `r` would keep the members of a build with more units.
    let _ = fs::remove_file(&archive);
    let archived = Command::new("ar").arg("crs").arg(&archive).args(objects).status();
    if !archived.is_ok_and(|status| status.success()) {
        return false;
    }
    println!("cargo:rustc-link-lib=static=tessom_derive_core");
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=stdc++");
    true
}

/// Cargo's default (rerun when any file of the package changes) ends with
/// the first `rerun-if-changed`, so every input of the C++ build is named:
/// the sources and headers one by one (a directory would bring in the Rust
/// files beside them) and each variable `cc` reads. A new source file is
/// always declared in an existing header or source, whose change reruns
/// this script and finds it.
fn rerun_directives(root: &Path, target: &str) -> String {
    let mut directives = String::new();
    let _ = writeln!(directives, "cargo:rerun-if-changed={}", root.join("build.rs").display());
    for name in variables(target) {
        let _ = writeln!(directives, "cargo:rerun-if-env-changed={name}");
    }
    directives
}

fn variables(target: &str) -> Vec<String> {
    let mut names: Vec<String> = TARGETED_VARIABLES.iter().flat_map(|base| targeted_variables(base, target)).collect();
    names.extend(PLAIN_VARIABLES.iter().map(|name| (*name).to_string()));
    names
}

/// Every name by which cc reads `base`.
fn targeted_variables(base: &str, target: &str) -> Vec<String> {
    let target_underscores = target.replace('-', "_");
    let mut names = vec![format!("{base}_{target}")];
    if target_underscores != target {
        names.push(format!("{base}_{target_underscores}"));
    }
    names.extend([format!("HOST_{base}"), format!("TARGET_{base}"), base.to_string()]);
    names
}

/// "`g++` (from CXX)" or "the default `c++`": which compiler was tried and
/// why, so a user knows what to change.
fn compiler_description(compiler: &cc::Tool, target: &str) -> String {
    let path = compiler.path().display();
    let target_underscores = target.replace('-', "_");
    let chosen_by = [
        format!("CXX_{target}"),
        format!("CXX_{target_underscores}"),
        "HOST_CXX".to_string(),
        "TARGET_CXX".to_string(),
        "CXX".to_string(),
    ]
    .into_iter()
    .find(|name| env::var_os(name).is_some_and(|value| !value.is_empty()));
    match chosen_by {
        Some(name) => format!("`{path}` (from {name})"),
        None => format!("the default compiler `{path}`"),
    }
}

/// The target's variable is named in its underscore form, the one a shell
/// can set (`cc` reads the dashed form too).
fn how_to_choose(target: &str) -> String {
    let target = target.replace('-', "_");
    format!("Choose one with CXX (or CXX_{target}); {MINIMUM_COMPILERS} or newer work.")
}

fn compile_command(compiler: &cc::Tool, msvc: bool, source: &Path, object: &Path) -> Command {
    let mut command = compiler.to_command();
    if msvc {
        command.arg("/c").arg(source).arg(format!("/Fo{}", object.display()));
    } else {
        command.arg("-c").arg(source).arg("-o").arg(object);
    }
    command
}

/// Compiles a unit of the C++20 the core relies on (designated
/// initializers, `std::span`, `starts_with`) with the core's own flags.
fn supports_cxx20(compiler: &cc::Tool, msvc: bool, out_dir: &Path) -> bool {
    const PROBE: &str = r#"// Generated by build.rs: does this compiler build C++20?
#include <span>
#include <string_view>
#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error "not C++20"
#endif
struct Probe { int first; int second; };
constexpr Probe probe{.first = 1, .second = 2};
static_assert(std::string_view("r#probe").starts_with("r#"));
int tessom_probe(std::span<const int> values) { return static_cast<int>(values.size()) + probe.second; }
"#;
    let source = out_dir.join("tessom_cxx20_probe.cpp");
    let object = out_dir.join("tessom_cxx20_probe.o");
    if fs::write(&source, PROBE).is_err() {
        return true;
    }
    compile_command(compiler, msvc, &source, &object)
        .output()
        .map(|output| output.status.success())
        .unwrap_or(false)
}

/// The compilers' output is captured so that a compiler without C++20 is
/// reported by one message instead of its errors; anything else it says
/// is passed on.
fn forward(output: &Output) {
    use std::io::Write as _;
    let _ = std::io::stderr().write_all(&output.stdout);
    let _ = std::io::stderr().write_all(&output.stderr);
}

/// Milliseconds of CPU each source adds to a unit: the time to compile it
/// less the time to compile its includes alone, one file at a time, and its
/// `code_cost` then (`bench/source_costs.py`: g++ 12, `-Og`, 2027-01-02,
/// medians of 3). Each source is charged there for the inline code it
/// shares with the others, which a unit compiles once, so the sum is about
/// 1.7 times the unit of all of them; as weights they split the core
/// evenly. A source that has changed since is scaled by its code; one that
/// is not listed is costed from its code alone.
const MEASURED_COSTS: &[(&str, usize, usize)] = &[
    ("src/lib.cpp", 201, 12192),
    ("src/make_ule/enum.cpp", 157, 5225),
    ("src/make_ule/make_ule.cpp", 89, 5016),
    ("src/make_ule/struct.cpp", 141, 7309),
    ("src/make_varule/conversions.cpp", 57, 3142),
    ("src/make_varule/encode.cpp", 36, 2327),
    ("src/make_varule/make_varule.cpp", 403, 26879),
    ("src/make_varule/trait_impls.cpp", 54, 4565),
    ("src/make_varule/unsized_field.cpp", 252, 23188),
    ("src/make_varule/unsized_fields.cpp", 117, 8363),
    ("src/misplaced_helper.cpp", 109, 3281),
    ("src/syntax/ast.cpp", 77, 6634),
    ("src/syntax/containers.cpp", 7, 614),
    ("src/syntax/error.cpp", 53, 1664),
    ("src/syntax/lexer.cpp", 173, 17648),
    ("src/syntax/parse_attributes.cpp", 94, 3380),
    ("src/syntax/parse_generics.cpp", 123, 3334),
    ("src/syntax/parse_items.cpp", 218, 9966),
    ("src/syntax/parse_types.cpp", 180, 13312),
    ("src/syntax/printer.cpp", 93, 8659),
    ("src/syntax/template.cpp", 200, 10843),
    ("src/syntax/token.cpp", 159, 11047),
    ("src/ule.cpp", 100, 4008),
    ("src/utils/attrs.cpp", 261, 15117),
    ("src/utils/crate_path.cpp", 83, 3809),
    ("src/utils/doc_variant.cpp", 127, 7794),
    ("src/utils/fields.cpp", 155, 9979),
    ("src/utils/layout.cpp", 144, 7330),
    ("src/utils/suggest.cpp", 55, 2475),
    ("src/varule.cpp", 127, 4744),
];

/// The sources that throw (an internal abort, an allocation too large, the
/// spin lock held while the lasting arena grows) or catch (the C boundary).
/// The unit that holds them is built with exceptions, every other one
/// without (but on MSVC, where /EHsc stays): an exception unwinds through
/// their frames by the unwind tables alone, running none of their
/// destructors, to the boundary's catch, whose own frame ends the call's
/// text arena, runtime root and answer as before. What the skipped frames
/// own is not freed, which only an internal error or running out of memory
/// costs; a unit compiles about 8 % faster without.
const THROWING_SOURCES: &[&str] = &["src/lib.cpp", "src/syntax/containers.cpp", "src/syntax/error.cpp", "src/syntax/token.cpp"];
/// What exceptions add to a unit's compile time, in percent.
const EXCEPTIONS_COST: usize = 8;

struct Unit {
    text: String,
    exceptions: bool,
}

/// Splits the sources into `count` unity files that take about as long to
/// compile: the throwing sources in the first, then the others costliest
/// first, each to the unit with the least so far, then moves and swaps that
/// shorten the slowest unit (`rebalance`). With `split_exceptions`, only the
/// first unit is built with exceptions and its time counts them. A unit
/// lists its sources in path order. (No sort of std's here: its copies were
/// a third of this script's own compile.)
fn unity_units(root: &Path, sources: &[PathBuf], count: usize, split_exceptions: bool) -> Vec<Unit> {
    let count = count.min(sources.len()).max(1);
    let costs: Vec<usize> = sources.iter().map(|source| compile_cost(root, source)).collect();
    let throwing: Vec<bool> = sources
        .iter()
        .map(|source| THROWING_SOURCES.contains(&relative_name(root, source).as_str()))
        .collect();
    let mut balance = Balance {
        costs: &costs,
        movable: throwing.iter().map(|throws| !throws).collect(),
        unit_of: vec![0; sources.len()],
        loads: vec![0; count],
        extra: if split_exceptions { EXCEPTIONS_COST } else { 0 },
    };
    // By falling cost; `sources` is in path order, which equal costs keep.
    let mut order: Vec<usize> = Vec::with_capacity(sources.len());
    for index in 0..sources.len() {
        let at = order.iter().position(|&other| costs[other] < costs[index]).unwrap_or(order.len());
        order.insert(at, index);
    }
    for index in (0..sources.len()).filter(|&index| throwing[index]).chain(order.into_iter().filter(|&index| !throwing[index])) {
        let unit = if throwing[index] { 0 } else { balance.extreme(|a, b| a < b) };
        balance.unit_of[index] = unit;
        balance.loads[unit] += costs[index];
    }
    balance.rebalance();
    (0..count)
        .map(|unit| {
            let mut text = String::from("// Generated by build.rs: part of the core as one translation unit.\n");
            for (source, _) in sources.iter().zip(&balance.unit_of).filter(|(_, &of)| of == unit) {
                let _ = writeln!(text, "#include \"{}\"", source.display().to_string().replace('\\', "/"));
            }
            Unit { text, exceptions: unit == 0 || !split_exceptions }
        })
        .collect()
}

/// Sources assigned to units, and each unit's load.
struct Balance<'a> {
    costs: &'a [usize],
    movable: Vec<bool>,
    unit_of: Vec<usize>,
    loads: Vec<usize>,
    /// What exceptions add to the first unit, in percent.
    extra: usize,
}

impl Balance<'_> {
    /// The time a unit with `load` takes.
    fn time(&self, unit: usize, load: usize) -> usize {
        if unit == 0 {
            load + load * self.extra / 100
        } else {
            load
        }
    }

    /// The first unit whose time beats every other's by `better`.
    fn extreme(&self, better: fn(usize, usize) -> bool) -> usize {
        let mut chosen = 0;
        for unit in 0..self.loads.len() {
            if better(self.time(unit, self.loads[unit]), self.time(chosen, self.loads[chosen])) {
                chosen = unit;
            }
        }
        chosen
    }

    /// The greedy split can leave the slowest unit a source too heavy: this
    /// moves one of its sources to another unit, or swaps it for a cheaper
    /// one there, whichever leaves the pair's slower unit fastest, for as
    /// long as that is faster than the slowest unit was.
    fn rebalance(&mut self) {
        let costs = self.costs;
        for _ in 0..costs.len() * self.loads.len() {
            let slow = self.extreme(|a, b| a > b);
            let slow_time = self.time(slow, self.loads[slow]);
            // The source to move, its unit, the one to move back if any, and
            // the pair's time after.
            let mut best: Option<(usize, usize, Option<usize>, usize)> = None;
            for moved in (0..costs.len()).filter(|&i| self.unit_of[i] == slow && self.movable[i]) {
                for unit in (0..self.loads.len()).filter(|&unit| unit != slow) {
                    let mut consider = |back: Option<usize>| {
                        let shift = costs[moved] - back.map_or(0, |back| costs[back]);
                        let time = self
                            .time(slow, self.loads[slow] - shift)
                            .max(self.time(unit, self.loads[unit] + shift));
                        if time < best.map_or(slow_time, |best| best.3) {
                            best = Some((moved, unit, back, time));
                        }
                    };
                    consider(None);
                    for back in (0..costs.len())
                        .filter(|&i| self.unit_of[i] == unit && self.movable[i] && costs[i] < costs[moved])
                    {
                        consider(Some(back));
                    }
                }
            }
            let Some((moved, unit, back, _)) = best else { return };
            self.unit_of[moved] = unit;
            self.loads[slow] -= costs[moved];
            self.loads[unit] += costs[moved];
            if let Some(back) = back {
                self.unit_of[back] = slow;
                self.loads[unit] -= costs[back];
                self.loads[slow] += costs[back];
            }
        }
    }
}

/// `src/x.cpp`: a source's path from the package root, as the tables name it.
fn relative_name(root: &Path, source: &Path) -> String {
    source.strip_prefix(root).unwrap_or(source).to_string_lossy().replace('\\', "/")
}

/// A source's cost in milliseconds.
fn compile_cost(root: &Path, source: &Path) -> usize {
    let code = fs::read(source).map(|text| code_cost(&text)).unwrap_or(0);
    let name = relative_name(root, source);
    match MEASURED_COSTS.iter().find(|(listed, ..)| *listed == name) {
        Some(&(_, millis, measured_code)) => millis * code / measured_code.max(1),
        None => code / 60,
    }
}

/// A source's code in bytes: comments, runs of spaces and the text inside
/// raw strings left out. The templates are most of some generators' text
/// and cost the compiler next to nothing; at 60 bytes a millisecond this
/// follows the measured costs more closely than the size does.
fn code_cost(text: &[u8]) -> usize {
    let (mut cost, mut i, mut space) = (0, 0, false);
    while i < text.len() {
        if text[i..].starts_with(b"//") {
            i += text[i..].iter().position(|&b| b == b'\n').unwrap_or(text.len() - i);
        } else if let Some(delimiter) = raw_string_delimiter(&text[i..]) {
            // The body ends at `)delimiter"`.
            let body = i + delimiter.len() + 3;
            let end = (body..text.len()).find(|&j| {
                text[j..].starts_with(b")")
                    && text[j + 1..].starts_with(delimiter)
                    && text[j + 1 + delimiter.len()..].starts_with(b"\"")
            });
            i = end.map_or(text.len(), |end| end + delimiter.len() + 2);
            cost += 4;
        } else if text[i].is_ascii_whitespace() {
            i += 1;
            space = true;
        } else {
            cost += 1 + usize::from(space);
            space = false;
            i += 1;
        }
    }
    cost
}

/// `tpl` for a source starting `R"tpl(`, nothing for `R"(`.
fn raw_string_delimiter(text: &[u8]) -> Option<&[u8]> {
    let rest = text.strip_prefix(b"R\"")?;
    let open = rest.iter().position(|&b| b == b'(')?;
    rest[..open].iter().all(|b| b.is_ascii_alphanumeric() || *b == b'_').then(|| &rest[..open])
}

/// Rewriting an unchanged file would make the compiler run for nothing.
fn write_if_changed(path: &Path, text: &str) {
    if fs::read_to_string(path).ok().as_deref() != Some(text) {
        fs::write(path, text).expect("write a unity source");
    }
}

fn core_files(root: &Path, extension: &str) -> Vec<PathBuf> {
    // In path order, whatever order the directories list them in.
    let mut files: Vec<PathBuf> = Vec::new();
    let found = SOURCE_DIRS
        .iter()
        .filter_map(|dir| fs::read_dir(root.join(dir)).ok())
        .flatten()
        .filter_map(|entry| entry.ok().map(|entry| entry.path()))
        .filter(|path| path.is_file() && path.extension().is_some_and(|ext| ext == extension));
    for path in found {
        let at = files.iter().position(|file| *file > path).unwrap_or(files.len());
        files.insert(at, path);
    }
    files
}

/// Runs the compilers within the jobs cargo gives the build. Cargo runs
/// other crates' compilers next to this script, so starting one process per
/// unit would overrun `-j`: each compiler waits for a token of cargo's
/// jobserver; without one (outside cargo, or where the protocol is not
/// implemented here) they all start, as there are never more than
/// `NUM_JOBS`.
mod jobs {
    use std::io;
    use std::path::PathBuf;
    use std::process::{Command, Output};

    /// One thread per compiler: there are never more units than jobs.
    pub fn run_all(commands: Vec<(Command, PathBuf)>) -> Vec<(io::Result<Output>, PathBuf)> {
        // This script holds one token already, the one cargo ran it with.
        // It goes back to the pool while the compilers run, so that each
        // compiler is one token, and is taken back at the end: the tokens
        // must come out as many as they went in.
        let client = jobserver::Client::from_env().filter(|client| client.give_back(b'+'));
        let client = client.as_ref();
        let results = std::thread::scope(|scope| {
            let running: Vec<_> = commands
                .into_iter()
                .map(|(mut command, object)| {
                    scope.spawn(move || {
                        // A pool that stops answering must not lose a unit;
                        // the compiler then runs untokened.
                        let token = client.and_then(|client| client.acquire());
                        let output = command.output();
                        if let (Some(client), Some(token)) = (client, token) {
                            client.give_back(token);
                        }
                        (output, object)
                    })
                })
                .collect();
            running.into_iter().map(|thread| thread.join().expect("a compiler's thread")).collect()
        });
        if let Some(client) = client {
            let _ = client.acquire();
        }
        results
    }

    #[cfg(unix)]
    mod jobserver {
        use std::fs::{File, OpenOptions};
        use std::io::{ErrorKind, Read, Write};
        use std::mem::ManuallyDrop;
        use std::os::unix::fs::FileTypeExt;
        use std::os::unix::io::FromRawFd;

        /// The client side of the jobserver protocol of GNU make, which
        /// cargo serves: a token is a byte read from a pipe (or a named
        /// fifo), and it is returned by writing the same byte back.
        pub struct Client {
            read: ManuallyDrop<File>,
            write: ManuallyDrop<File>,
        }

        impl Client {
            pub fn from_env() -> Option<Client> {
                let flags = std::env::var("CARGO_MAKEFLAGS").ok()?;
                let auth = flags.split_ascii_whitespace().rev().find_map(|flag| {
                    flag.strip_prefix("--jobserver-auth=").or_else(|| flag.strip_prefix("--jobserver-fds="))
                })?;
                if let Some(path) = auth.strip_prefix("fifo:") {
                    let fifo = OpenOptions::new().read(true).write(true).open(path).ok()?;
                    let write = fifo.try_clone().ok()?;
                    return Some(Client { read: ManuallyDrop::new(fifo), write: ManuallyDrop::new(write) });
                }
                let (read, write) = auth.split_once(',')?;
                // Parsed as the one integer type this script parses anyway.
                let descriptor = |text: &str| text.parse::<usize>().ok().and_then(|fd| i32::try_from(fd).ok());
                let (read, write) = (descriptor(read)?, descriptor(write)?);
                // A descriptor that cargo did not actually pass down may be
                // closed or another file; only a pipe is taken for one.
                let is_pipe = |fd: i32| {
                    std::fs::metadata(format!("/dev/fd/{fd}")).is_ok_and(|meta| meta.file_type().is_fifo())
                };
                if !is_pipe(read) || !is_pipe(write) {
                    return None;
                }
                // SAFETY: both descriptors are open pipes handed down by
                // cargo; ManuallyDrop keeps them open, as they are not ours.
                let (read, write) = unsafe { (File::from_raw_fd(read), File::from_raw_fd(write)) };
                Some(Client { read: ManuallyDrop::new(read), write: ManuallyDrop::new(write) })
            }

            pub fn acquire(&self) -> Option<u8> {
                let mut byte = [0u8];
                loop {
                    match (&*self.read).read(&mut byte) {
                        Ok(1) => return Some(byte[0]),
                        Ok(_) => return None,
                        Err(error) if error.kind() == ErrorKind::Interrupted => {}
                        // A pipe left non-blocking by whoever made it.
                        Err(error) if error.kind() == ErrorKind::WouldBlock => {
                            std::thread::sleep(std::time::Duration::from_millis(5));
                        }
                        Err(_) => return None,
                    }
                }
            }

            pub fn give_back(&self, token: u8) -> bool {
                loop {
                    match (&*self.write).write(&[token]) {
                        Ok(1) => return true,
                        Err(error) if error.kind() == ErrorKind::Interrupted => {}
                        _ => return false,
                    }
                }
            }
        }
    }

    /// Windows serves the jobserver as a named semaphore, which std cannot
    /// open; there `NUM_JOBS` alone bounds the compilers.
    #[cfg(not(unix))]
    mod jobserver {
        pub enum Client {}

        impl Client {
            pub fn from_env() -> Option<Client> {
                None
            }
            pub fn acquire(&self) -> Option<u8> {
                match *self {}
            }
            pub fn give_back(&self, _token: u8) -> bool {
                match *self {}
            }
        }
    }
}
