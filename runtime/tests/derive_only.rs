//! The macros reached through this crate's `derive` feature, with nothing
//! else turned on: what a user with the one-line dependency sees.
#![cfg(all(feature = "derive", not(feature = "serde")))]

use std::fmt::Write as _;
use std::path::{Path, PathBuf};

#[test]
fn compile_errors() {
    quiet_trybuild_config();
    trybuild::TestCases::new().compile_fail("tests/ui/*.rs");
}

/// Every example in the macros' documentation, as a program: the examples
/// must build and run with `tessom = { features = ["derive"] }` alone, as
/// the documentation tells users to depend on it.
#[test]
fn macro_doc_examples() {
    let source = Path::new(env!("CARGO_MANIFEST_DIR")).join("../src/lib.rs");
    // The runtime packaged alone has no macro sources beside it.
    let Ok(text) = std::fs::read_to_string(&source) else { return };
    let examples = doc_examples(&text);
    assert!(examples.len() >= 5, "found only {} examples in {}", examples.len(), source.display());
    let dir = PathBuf::from(env!("CARGO_TARGET_TMPDIR")).join("macro_doc_examples");
    std::fs::create_dir_all(&dir).unwrap();
    quiet_trybuild_config();
    let cases = trybuild::TestCases::new();
    for (i, example) in examples.iter().enumerate() {
        let path = dir.join(format!("example_{i}.rs"));
        std::fs::write(&path, example).unwrap();
        cases.pass(path);
    }
}

/// The code of each ```-block of the doc comments that is meant to
/// compile, hidden lines included, wrapped in `main` as rustdoc does.
fn doc_examples(text: &str) -> Vec<String> {
    enum Block {
        Outside,
        Example(String),
        // `compile_fail` and other blocks that are not programs to run.
        Other,
    }
    let mut examples = Vec::new();
    let mut block = Block::Outside;
    for line in text.lines() {
        let Some(doc) = line.trim_start().strip_prefix("///") else { continue };
        let doc = doc.strip_prefix(' ').unwrap_or(doc);
        let fence = doc.trim_end().strip_prefix("```");
        block = match (block, fence) {
            (Block::Outside, Some("" | "rust")) => Block::Example(String::new()),
            (Block::Outside, Some(_)) => Block::Other,
            (Block::Example(code), Some(_)) => {
                examples.push(format!("#![allow(dead_code)]\nfn main() {{\n{code}}}\n"));
                Block::Outside
            }
            (Block::Other, Some(_)) => Block::Outside,
            (Block::Example(mut code), None) => {
                let code_line = doc.strip_prefix("# ").or_else(|| (doc == "#").then_some("")).unwrap_or(doc);
                writeln!(code, "{code_line}").unwrap();
                Block::Example(code)
            }
            (other, None) => other,
        };
    }
    examples
}

/// trybuild writes its cargo settings to `.cargo/config`, a name cargo calls
/// deprecated once per case it builds. Cargo is silent when that name is a
/// link to `config.toml`, and trybuild's write goes through the link.
fn quiet_trybuild_config() {
    #[cfg(unix)]
    {
        let dir = std::path::Path::new(env!("CARGO_TARGET_TMPDIR"))
            .parent()
            .expect("the target directory")
            .join("tests/trybuild")
            .join(env!("CARGO_PKG_NAME"))
            .join(".cargo");
        std::fs::create_dir_all(&dir).unwrap();
        let old = dir.join("config");
        if std::fs::symlink_metadata(&old).is_ok_and(|m| m.file_type().is_symlink()) {
            return;
        }
        let _ = std::fs::remove_file(&old);
        if !dir.join("config.toml").exists() {
            std::fs::write(dir.join("config.toml"), "").unwrap();
        }
        // Two tests of one binary may race to make it: either link serves.
        let _ = std::os::unix::fs::symlink("config.toml", &old);
    }
}
