use std::borrow::Cow;
use tessom_derive::make_varule;

// `usize` has no unaligned form (its width depends on the machine); the
// field stays sized and is reported where it is written.
#[make_varule(FrameULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Frame<'a> {
    header: usize,
    body: Cow<'a, [u8]>,
}

fn main() {}
