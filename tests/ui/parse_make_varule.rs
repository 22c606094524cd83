use tessom_derive::make_varule;

// The generator is not there yet; it must say so rather than pass the item
// through without its companion type.
#[make_varule(PersonULE)]
struct Person {
    name: String,
    age: u8,
}

fn main() {}
