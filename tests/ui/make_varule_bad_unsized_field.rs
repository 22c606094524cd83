use tessom_derive::make_varule;

// `[u32]` is no VarULE type: an integer's unaligned form is not the integer.
#[make_varule(NumbersULE)]
#[tessom::skip_derive(Ord)]
struct Numbers {
    values: Vec<u32>,
}

// A custom field whose type does not encode as the VarULE type it names.
#[make_varule(OuterULE)]
#[tessom::skip_derive(Ord)]
struct Outer<'a> {
    #[tessom::varule(str)]
    inner: Inner<'a>,
}

struct Inner<'a>(&'a str);

fn main() {}
