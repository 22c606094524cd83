use std::borrow::Cow;

use tessom::ule::{encode_varule_to_box, VarULE};
use tessom_derive::make_varule;

// Borrowing fields but no lifetime to borrow for: the conversion back is
// refused where it would stand, and everything else still works.
#[make_varule(StaticNameULE)]
#[tessom::skip_derive(Ord)]
struct StaticName {
    name: &'static str,
}

// The impls that would rebuild it (ordering, Debug) add no errors of
// their own.
#[make_varule(TitleULE)]
#[tessom::derive(Debug)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Title {
    text: Option<&'static str>,
}

// A lifetime it does not declare is the compiler's one error, at the
// struct, with the declaration to add.
#[make_varule(NoteULE)]
#[tessom::skip_derive(Ord)]
struct Note {
    text: Option<Cow<'a, str>>,
}

// Turning the conversion off is the way out short of a lifetime.
#[make_varule(LabelULE)]
#[tessom::skip_derive(From, Ord)]
struct Label {
    text: Cow<'static, str>,
}

fn main() {
    let boxed: Box<StaticNameULE> = encode_varule_to_box(&StaticName { name: "still encodes" });
    assert_eq!(&boxed.name, "still encodes");
    let _ = StaticNameULE::parse_bytes(b"and validates");
    let label: Box<LabelULE> = encode_varule_to_box(&Label { text: Cow::Borrowed("also") });
    assert_eq!(&label.text, "also");
    let title: Box<TitleULE> = encode_varule_to_box(&Title { text: None });
    assert_eq!(title.text(), None);
}
