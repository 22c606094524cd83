// Field types close to a form, each refused once at the type with what to
// write, the struct kept as written.
use std::borrow::Cow;
use std::collections::HashMap;
use tessom::{make_varule, TessomMap};

#[make_varule(SubULE)]
#[tessom::skip_derive(Ord)]
pub struct Sub<'a> {
    pub n: u8,
    pub name: Cow<'a, str>,
}

#[make_varule(RowsULE)]
#[tessom::skip_derive(Ord)]
pub struct Rows {
    pub rows: Vec<HashMap<String, u32>>,
}

#[make_varule(NamesULE)]
#[tessom::skip_derive(Ord)]
pub struct Names<'a> {
    pub names: TessomMap<'a, String, u32>,
}

#[make_varule(RecordsULE)]
#[tessom::skip_derive(Ord)]
pub struct Records<'a> {
    pub records: TessomMap<'a, str, Sub<'a>>,
}

#[make_varule(GroupsULE)]
#[tessom::skip_derive(Ord)]
pub struct Groups<'a> {
    pub groups: TessomMap<'a, str, Vec<String>>,
}

#[make_varule(TaggedULE)]
#[tessom::skip_derive(Ord)]
pub struct Tagged<'a> {
    #[tessom::varule(SubULE)]
    pub subs: Vec<Sub<'a>>,
}

#[make_varule(BoxesULE)]
#[tessom::skip_derive(Ord)]
pub struct Boxes<'a> {
    pub subs: Vec<Box<Sub<'a>>>,
}

#[make_varule(ViewsULE)]
#[tessom::skip_derive(Ord)]
pub struct Views<'a> {
    pub subs: Vec<&'a SubULE>,
}

#[make_varule(OneULE)]
#[tessom::skip_derive(Ord)]
pub struct One<'a> {
    pub sub: Option<Sub<'a>>,
    pub n: u8,
}

// The structs stay: code that names them compiles.
pub fn uses(_: &Rows, _: &Names<'_>, _: &Records<'_>, _: &Groups<'_>, _: &Tagged<'_>,
            _: &Boxes<'_>, _: &Views<'_>, _: &One<'_>) {}

fn main() {}
