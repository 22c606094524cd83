// Structs without fields have no companion. The struct itself is kept.
use tessom_derive::make_ule;

#[make_ule(UnitULE)]
#[tessom::skip_derive(TessomMapKV)]
#[derive(Copy, Clone)]
struct Unit;

#[make_ule(BracesULE)]
#[tessom::skip_derive(TessomMapKV)]
#[derive(Copy, Clone)]
struct Braces {}

#[make_ule(ParensULE)]
#[tessom::skip_derive(TessomMapKV)]
#[derive(Copy, Clone)]
struct Parens();

// Kept: the code after them still sees the structs.
mod kept {
    pub fn uses(_: super::Unit, _: super::Braces, _: super::Parens) {}
}

fn main() {}
