//! Shared by the compile-fail tests of the macro crate and of its edition
//! 2015 crate. The runtime's tests keep a copy of their own, since a
//! published package cannot reach a file outside itself.

/// trybuild writes its cargo settings to `.cargo/config`, a name cargo calls
/// deprecated once per case it builds. Cargo is silent when that name is a
/// link to `config.toml`, and trybuild's write goes through the link.
pub fn quiet_trybuild_config() {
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
