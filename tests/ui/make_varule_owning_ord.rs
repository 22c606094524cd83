use tessom_derive::make_varule;

// Owning fields cannot be borrowed back, so the default ordering of the
// companion, which rebuilds both sides, has nothing to call.
#[make_varule(OwnedULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Owned {
    name: String,
}

fn main() {}
