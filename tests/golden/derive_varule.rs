//! derive(VarULE) with a sized prefix before the tail, and with the tail alone.
use tessom::ule::RawBytesULE;
use tessom_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Labelled {
    pub id: RawBytesULE<4>,
    flag: u8,
    pub label: str,
}

#[derive(PartialEq, Eq, VarULE)]
#[repr(transparent)]
struct Name(str);
