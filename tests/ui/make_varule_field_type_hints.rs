// Field types that #[make_varule] cannot store, each refused at the field
// with how to write what was meant.
use tessom_derive::make_varule;

#[make_varule(NameULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Name<'a> {
    first: &'a str,
    last: &'a str,
}

// Another #[make_varule] struct says which companion stands for it.
#[make_varule(PlaceULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Place<'a> {
    id: u32,
    name: Name<'a>,
}

// Also when another field is unsized, and the struct's would count as sized.
#[make_varule(VisitULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Visit<'a> {
    note: &'a str,
    place: Name<'a>,
}

// An optional struct says which companion stands for it, as the struct does.
#[make_varule(PersonULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct Person<'a> {
    nickname: Option<Name<'a>>,
    name: &'a str,
}

// Containers are recognised by their last path segment.
#[make_varule(CityULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
struct City<'a> {
    id: u32,
    name: std::borrow::Cow<'a, str>,
}

fn main() {}
