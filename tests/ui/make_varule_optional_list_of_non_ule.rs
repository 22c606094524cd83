// An optional list of values that are no ULE types: one error, at the
// element, for the guard covers the option's reads.
use tessom::make_varule;

#[make_varule(IndexULE)]
#[tessom::skip_derive(Ord)]
pub struct Index {
    pub ids: Option<Vec<u32>>,
    pub name: String,
}

fn main() {}
