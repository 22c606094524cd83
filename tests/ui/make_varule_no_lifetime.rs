use tessom::ule::{encode_varule_to_box, VarULE};
use tessom_derive::make_varule;

// Borrowing fields but no lifetime to borrow for: the conversion back is
// refused where it would stand, and everything else still works.
#[make_varule(StaticNameULE)]
#[tessom::skip_derive(Ord)]
struct StaticName {
    name: &'static str,
}

fn main() {
    let boxed: Box<StaticNameULE> = encode_varule_to_box(&StaticName { name: "still encodes" });
    assert_eq!(&boxed.name, "still encodes");
    let _ = StaticNameULE::parse_bytes(b"and validates");
}
