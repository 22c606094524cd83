// What the optional and list forms still refuse, each once, at the field.
use tessom_derive::{make_ule, make_varule};

#[make_ule(PointULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: u16,
}

struct Plain {
    id: u32,
}

// A list of #[make_ule] values keeps its slice, whose elements must be ULE.
#[make_varule(AULE)]
#[tessom::skip_derive(Ord)]
struct A {
    name: String,
    points: Vec<Point>,
}

// A list of a type that is neither ULE nor a #[make_varule] struct.
#[make_varule(BULE)]
#[tessom::skip_derive(Ord)]
struct B {
    name: String,
    plains: Vec<Plain>,
}

// An optional sized value is sized: a struct without anything else is not
// a #[make_varule] struct.
#[make_varule(CULE)]
struct C {
    id: Option<u32>,
}

// An optional container written wrong says how to write it.
#[make_varule(DULE)]
#[tessom::skip_derive(Ord)]
struct D {
    name: String,
    alias: Option<Box<String>>,
}

fn main() {}
