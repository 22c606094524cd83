use std::borrow::Cow;
use tessom_derive::make_varule;

// An array has no unaligned form of its own; the field stays sized.
#[make_varule(FrameULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Frame<'a> {
    header: [u8; 4],
    body: Cow<'a, [u8]>,
}

fn main() {}
