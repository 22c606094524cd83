//! Compile-fail tests: each file under tests/ui/ misuses a macro, and its
//! .stderr holds the errors exactly as a user sees them.

#[test]
fn ui() {
    let t = trybuild::TestCases::new();
    t.compile_fail("tests/ui/*.rs");
}
