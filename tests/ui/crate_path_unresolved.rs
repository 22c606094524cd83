// A crate path that names nothing is reported by the compiler at the path,
// not at the pieces of the expansion that use it.
use tessom_derive::{make_varule, ULE};

#[derive(Copy, Clone, ULE)]
#[tessom(crate = ::nowhere::tessom)]
#[repr(C, packed)]
struct NowhereULE {
    a: u8,
    b: u8,
}

#[make_varule(ElsewhereULE)]
#[tessom(crate = crate::elsewhere)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Elsewhere<'a> {
    a: u16,
    b: &'a str,
    c: &'a [u8],
}

fn main() {}
