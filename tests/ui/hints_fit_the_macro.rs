// Each hint is about the macro and the type it is written for.
use tessom_derive::{make_varule, VarULE};

// A vector of integers is kept as its elements' unaligned forms.
#[make_varule(SeriesULE)]
#[tessom::skip_derive(Ord)]
struct Series<'a> {
    name: &'a str,
    values: Vec<u32>,
}

// Only the last field of a derive(VarULE) struct is unsized: the
// compiler's own error about the struct is the one that stands.
#[derive(VarULE)]
#[repr(C, packed)]
struct Names {
    first: str,
    rest: [u8],
}

fn main() {}
