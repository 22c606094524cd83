//! #[make_ule] on structs: the struct comes back without the macro and its
//! helper attributes, then the companion and its implementations.
use tessom_derive::make_ule;

/// Helper attributes ask for Debug and Hash and drop the ordering impls.
#[make_ule(ReadingULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, PartialEq, Eq, Debug, Hash)]
#[tessom::skip_derive(Ord)]
pub struct Reading {
    /// Field attributes stay on the original, not on the companion.
    pub sensor: u32,
    unit: char,
}

// One tuple field: a transparent companion and positional conversions.
#[make_ule(MetersULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Meters(pub u32);
