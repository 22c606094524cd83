// A sized field without an unaligned form is reported once, at the field,
// however many pieces of the companion use it.
use tessom_derive::{make_ule, make_varule};

#[make_varule(PlaceULE)]
#[tessom::skip_derive(Ord)]
struct Place<'a> {
    count: usize,
    counts: Option<usize>,
    name: &'a str,
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: isize,
    y: (u8, usize),
}

fn main() {}
