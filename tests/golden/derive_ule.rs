//! derive(ULE) on the three struct shapes it accepts.
use tessom::ule::{CharULE, RawBytesULE};
use tessom_derive::ULE;

/// Named fields, packed; the other derives and attributes are left alone.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
#[allow(dead_code)]
pub struct Reading {
    pub sensor: RawBytesULE<4>,
    unit: CharULE,
    valid: bool,
}

// Tuple fields, named by the derive's full path.
#[repr(C, packed)]
#[derive(tessom_derive::ULE)]
struct Pair(u8, RawBytesULE<2>);

#[derive(::tessom_derive::ULE)]
#[repr(transparent)]
struct Meters(RawBytesULE<4>);
