// Code that needs a companion's `Debug` or `Hash`, which the macros give
// only when asked: the error names the helper attribute that asks, not a
// `#[derive(..)]` the generated type cannot take.
use std::borrow::Cow;
use std::collections::HashSet;

use tessom::{make_ule, make_varule};

#[make_varule(PersonULE)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Person<'a> {
    name: Cow<'a, str>,
}

#[derive(Debug)]
struct Outer {
    person: Box<PersonULE>,
}

// A companion that prints its fields read in place prints the companions
// in them too: the one error is at the field.
#[make_varule(TeamULE)]
#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord)]
struct Team<'a> {
    name: String,
    members: Vec<Person<'a>>,
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: i32,
}

// Skipped, the placeholder leaves room for an impl of one's own.
#[make_varule(NameULE)]
#[tessom::skip_derive(Debug)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Name<'a> {
    name: &'a str,
}

impl std::fmt::Debug for NameULE {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str(&self.name)
    }
}

fn main() {
    let mut points: HashSet<PointULE> = HashSet::new();
    points.insert(tessom::ule::AsULE::to_unaligned(Point { x: 1 }));
    let _ = Outer { person: tessom::ule::encode_varule_to_box(&Person { name: "Ada".into() }) };
    let name: Box<NameULE> = tessom::ule::encode_varule_to_box(&Name { name: "Ada" });
    println!("{name:?}");
}
