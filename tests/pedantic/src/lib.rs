//! Every macro, with every helper attribute, in a crate that denies clippy's
//! pedantic lints (the test command runs clippy over it). Nothing here is
//! written to please a lint: what it flags is in the emitted code.
#![deny(clippy::pedantic)]

use std::borrow::Cow;

use serde::{Deserialize, Serialize};
use tessom::ule::{AsULE, CharULE};
use tessom::{make_ule, make_varule, TessomMap, VarTessom, VarULE, ULE};

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct GlyphULE {
    pub code: CharULE,
    pub width: <u16 as AsULE>::ULE,
}

#[derive(VarULE)]
#[repr(C, packed)]
pub struct RunULE {
    pub first: GlyphULE,
    pub text: str,
}

#[make_ule(LevelULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash, Serialize, Deserialize)]
#[repr(u8)]
pub enum Level {
    Low = 0,
    High = 1,
}

#[make_ule(PointULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash, Serialize, Deserialize)]
pub struct Point {
    pub x: i32,
    pub y: i32,
    pub level: Level,
}

#[make_varule(PlaceULE)]
#[tessom::derive(Serialize, Deserialize, Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Place<'a> {
    pub at: Point,
    #[serde(borrow)]
    pub name: Cow<'a, str>,
    #[serde(borrow)]
    pub aliases: VarTessom<'a, str>,
}

#[make_varule(NoteULE)]
#[tessom::skip_derive(Ord)]
pub struct Note {
    pub text: String,
}

#[make_varule(ProfileULE)]
#[tessom::derive(Serialize, Deserialize, Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Profile<'a> {
    pub id: u16,
    #[serde(borrow)]
    pub email: Option<Cow<'a, str>>,
    #[serde(borrow)]
    #[tessom::varule(PlaceULE)]
    pub home: Option<Place<'a>>,
}

#[make_varule(NicknameULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Nickname<'a>(pub Option<&'a str>);

#[make_varule(ShelfULE)]
#[tessom::skip_derive(Ord)]
#[tessom::derive(Deserialize, Debug)]
#[derive(Clone, Debug, PartialEq, Eq, Deserialize)]
pub struct Shelf {
    pub shelf: u32,
    pub titles: Vec<String>,
    pub tags: Vec<Tag>,
    pub maybe: Box<[Option<String>]>,
}

#[make_varule(TagULE)]
#[tessom::skip_derive(Ord)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, Deserialize)]
pub struct Tag {
    pub name: String,
}

#[make_varule(AtlasULE)]
#[tessom::derive(Serialize, Deserialize, Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Atlas<'a> {
    pub version: u8,
    #[serde(borrow)]
    pub ids: TessomMap<'a, str, u32>,
    #[serde(borrow)]
    pub places: TessomMap<'a, u16, PlaceULE, tessom::vecs::Index16>,
}
