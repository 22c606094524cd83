// A misspelt helper attribute or argument: the message names the one most
// likely meant and lists what the macro takes.
use tessom_derive::{make_ule, make_varule};

#[make_varule(PlaceULE)]
#[tessom::skip_derives(Ord)]
struct Place<'a> {
    name: &'a str,
}

#[make_ule(LevelULE)]
#[tessom::derive(Debg)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Level(u8);

#[make_varule(RouteULE)]
#[tessom::skip_derive(Debug)]
struct Route<'a> {
    stops: &'a str,
}

#[make_varule(StationULE)]
struct Station<'a> {
    #[tessom::varul(NameULE)]
    name: &'a str,
}

fn main() {}
