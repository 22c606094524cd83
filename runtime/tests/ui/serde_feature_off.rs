// The serde impls asked for without tessom's `serde` feature: one error,
// naming the feature, instead of one for every path into serde.
use tessom::make_varule;

#[make_varule(PlaceULE)]
#[tessom::derive(Serialize, Deserialize)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Place<'a> {
    name: &'a str,
}

fn main() {}
