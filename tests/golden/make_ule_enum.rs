//! #[make_ule] on a byte-sized enum: the pattern lists the discriminants in
//! ascending order whatever order the variants are declared in.
use tessom_derive::make_ule;

#[make_ule(ColorULE)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub enum Color {
    Blue = 5,
    /// Variant attributes stay on the enum.
    Red = 0,
    Green = 0x1,
}
