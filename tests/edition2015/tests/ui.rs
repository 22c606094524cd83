//! Compile-fail cases built as edition 2015 code: each refusal reads as in
//! any other edition, the macro's own message at the code that is wrong.

extern crate trybuild;

#[path = "../../support/trybuild_config.rs"]
mod trybuild_config;
use trybuild_config::quiet_trybuild_config;

#[test]
fn ui() {
    quiet_trybuild_config();
    trybuild::TestCases::new().compile_fail("tests/ui/*.rs");
}
