//! Compile-fail tests: each file under tests/ui/ misuses a macro, and its
//! .stderr holds the errors exactly as a user sees them.

#[path = "support/trybuild_config.rs"]
mod trybuild_config;
use trybuild_config::quiet_trybuild_config;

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
