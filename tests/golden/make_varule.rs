//! #[make_varule]: the struct comes back without the macro and its helper
//! attributes, then the companion, its accessors, the encoding, the
//! conversions, the VarULE impl and the trait impls, in that order.
use std::borrow::Cow;
use tessom_derive::make_varule;

/// One unsized field after sized ones: the tail is the field's own type.
#[make_varule(PersonULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person<'a> {
    pub age: u32,
    pub initial: char,
    pub name: Cow<'a, str>,
}

/// Several unsized fields, the first before the sized one, a custom VarULE
/// type and a chosen index format; every optional impl on.
#[make_varule(EntryULE)]
#[tessom::format(tessom::vecs::Index32)]
#[tessom::derive(Serialize, Deserialize, Debug, Hash)]
#[tessom::skip_derive(From)]
pub(crate) struct Entry<'a> {
    pub key: &'a str,
    count: u16,
    #[tessom::varule(PersonULE)]
    owner: Person<'a>,
    pub tags: VarTessom<'a, str>,
}

/// A tuple struct without a lifetime whose fields own their data: no
/// conversion back, and the impls that would need one are skipped; its
/// `Debug` prints the fields read in place.
#[make_varule(BlobULE)]
#[tessom::derive(Debug)]
#[tessom::skip_derive(Ord, TessomMapKV, ToOwned)]
struct Blob(u8, String, Vec<u8>);

/// The only field is unsized: a transparent companion.
#[make_varule(NameULE)]
struct Name<'a>(&'a [u8]);
