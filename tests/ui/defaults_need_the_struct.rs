// What the companion's default and requested impls need of the struct
// itself: one error each, at the struct's name, naming the switch.
use tessom_derive::{make_ule, make_varule};
// A crate that asks for the serde impls depends on serde itself, for the
// struct's own: the messages then name serde's traits by serde's paths.
use serde as _;

// Ordering is on by default and goes through the struct's own `Ord`.
#[make_varule(PlaceULE)]
struct Place<'a> {
    id: u32,
    name: &'a str,
}

// Debug, on request, prints what the struct prints.
#[make_varule(RouteULE)]
#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord)]
struct Route<'a> {
    stops: &'a str,
}

// Serialize and Deserialize, on request, go through the struct's own for
// readable formats.
#[make_varule(LineULE)]
#[tessom::derive(Serialize)]
#[tessom::skip_derive(Ord)]
struct Line<'a> {
    name: &'a str,
}

#[make_varule(StopULE)]
#[tessom::derive(Deserialize)]
#[tessom::skip_derive(Ord)]
struct Stop<'a> {
    name: &'a str,
}

// #[make_ule] converts by value.
#[make_ule(LevelULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Level {
    value: u8,
}

// A #[make_ule] companion prints what its value prints.
#[make_ule(GradeULE)]
#[tessom::derive(Debug)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Grade {
    value: u8,
}

fn main() {}
