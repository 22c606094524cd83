// A field type that has no unaligned form is reported at the field, a few
// times at most, whichever macro the struct goes through.
use tessom::ule::AsULE;
use tessom_derive::{make_ule, VarULE, ULE};

#[make_ule(LabelULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug, Hash)]
struct Label {
    id: u32,
    text: &'static str,
}

#[make_ule(WrappedULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Wrapped(u8, &'static str);

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Packed {
    id: <u16 as AsULE>::ULE,
    text: &'static str,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct Prefixed {
    text: &'static str,
    rest: str,
}

#[derive(VarULE)]
#[repr(C, packed)]
struct Tailed {
    id: u8,
    rest: Vec<u8>,
}

fn main() {}
