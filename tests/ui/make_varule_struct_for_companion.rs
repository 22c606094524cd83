// A #[make_varule] struct written where its companion belongs gets one
// error at the type, saying what to write, and no lifetime errors.
use tessom::{Tessom, VarTessom};
use tessom_derive::make_varule;

#[make_varule(SubULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Sub<'a> {
    name: &'a str,
}

#[make_varule(AULE)]
#[tessom::skip_derive(Ord)]
struct A<'a> {
    subs: VarTessom<'a, Sub<'a>>,
}

#[make_varule(CULE)]
#[tessom::skip_derive(Ord)]
struct C<'a> {
    #[tessom::varule(Sub)]
    sub: Sub<'a>,
}

#[make_varule(DULE)]
#[tessom::skip_derive(Ord)]
struct D<'a> {
    id: u8,
    #[tessom::varule(Sub)]
    sub: Option<Sub<'a>>,
}

#[make_varule(FULE)]
#[tessom::skip_derive(Ord)]
struct F<'a> {
    subs: Tessom<'a, Sub<'a>>,
}

fn main() {}
