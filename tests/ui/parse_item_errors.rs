use tessom_derive::{make_ule, make_varule};

#[make_ule(FooULE)]
fn not_a_type() {}

#[make_ule(BarULE)]
const ANSWER: u8 = 42;

#[make_varule(BazULE)]
trait NotATypeEither {}

// Both the item and the argument are wrong: only the item is reported.
#[make_ule(A, B)]
fn both_wrong() {}

fn main() {}
