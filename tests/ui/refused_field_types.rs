// A field type the companion cannot hold is refused with the stored form to
// write instead, and the struct stays: the imports it uses are used, and
// code that uses it compiles, so the refusal is the only error.
use std::collections::{BTreeSet, HashMap};

use tessom::make_varule;

#[make_varule(IndexULE)]
#[tessom::skip_derive(Ord)]
pub struct Index<'a> {
    pub name: &'a str,
    pub counts: HashMap<String, u32>,
}

#[make_varule(TagsULE)]
#[tessom::skip_derive(Ord)]
pub struct Tags<'a> {
    pub name: &'a str,
    pub ids: Option<BTreeSet<u32>>,
}

fn total(index: &Index<'_>, tags: &Tags<'_>) -> u32 {
    index.counts.values().sum::<u32>() + tags.ids.as_ref().map_or(0, |ids| ids.len() as u32)
}

fn main() {
    let index = Index { name: "a", counts: HashMap::new() };
    let tags = Tags { name: "b", ids: None };
    println!("{} {} {}", index.name, tags.name, total(&index, &tags));
}
