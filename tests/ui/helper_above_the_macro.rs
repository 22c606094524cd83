// A helper attribute written above the macro's attribute is looked up
// before the macro runs: one error says to move it, and the item stays (no
// unused import, no unknown type where the struct is used).
use std::borrow::Cow;

use tessom::make_varule;

#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord)]
#[make_varule(PersonULE)]
#[derive(Debug)]
struct Person<'a> {
    name: Cow<'a, str>,
}

#[tessom::format(tessom::vecs::Index8)]
#[derive(Debug)]
struct Plain {
    id: u32,
}

// Below a macro the compiler cannot find (not imported), the helper is in
// its place: that attribute's own error is the one.
#[make_ule(KindULE)]
#[tessom::skip_derive(Ord)]
#[derive(Copy, Clone)]
struct Kind {
    code: u8,
}

fn main() {
    let person = Person { name: "Ada".into() };
    let boxed: Box<PersonULE> = tessom::ule::encode_varule_to_box(&person);
    println!("{:?} {:?} {:?}", person, boxed, Plain { id: 1 });
}
