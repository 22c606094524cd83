//! Compile-fail tests: each file under tests/ui/ misuses a macro, and its
//! .stderr holds the errors exactly as a user sees them.

#[test]
fn ui() {
    quiet_trybuild_config();
    let t = trybuild::TestCases::new();
    t.compile_fail("tests/ui/*.rs");
}

/// Errors that only a build reports, not `cargo check`: the compiler
/// evaluates the runtime's compile-time assertions of generic code when it
/// instantiates that code. A passing case makes trybuild build instead of
/// check.
#[test]
fn ui_build() {
    quiet_trybuild_config();
    let t = trybuild::TestCases::new();
    t.pass("tests/ui_build/one_element_array.rs");
    t.compile_fail("tests/ui_build/zero_length_array.rs");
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
