// The companion's order is the value's: without Ord on the value the
// emitted impl fails, and with skip_derive(Ord) the companion has none.
use tessom::ule::AsULE;
use tessom_derive::make_ule;

#[make_ule(UnorderedULE)]
#[derive(Copy, Clone, PartialEq, Eq)]
struct Unordered {
    a: u8,
}

#[make_ule(SkippedULE)]
#[tessom::skip_derive(Ord)]
#[derive(Copy, Clone, PartialEq, Eq)]
struct Skipped {
    a: u8,
}

#[make_ule(SkippedEnumULE)]
#[tessom::skip_derive(Ord)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq)]
enum SkippedEnum {
    A = 0,
}

fn ordered<T: Ord>(_: T) {}

fn main() {
    ordered(Skipped { a: 1 }.to_unaligned());
    ordered(SkippedEnum::A.to_unaligned());
    let _ = SkippedEnum::new_from_u8(0);
}
