// Safe code cannot build an enum's companion from a byte, not even in the
// enum's own module: a byte that is no discriminant would become an enum
// value without a variant.
use tessom::ule::AsULE;
use tessom_derive::make_ule;

#[make_ule(LevelULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 1,
}

fn main() {
    let _ = Level::from_unaligned(LevelULE(7));
}
