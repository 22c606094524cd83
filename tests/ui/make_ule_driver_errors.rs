// What #[make_ule] refuses before it looks at the body: the error is the
// whole output and the item is dropped.
use tessom_derive::make_ule;

#[make_ule(WrapperULE)]
#[derive(Copy, Clone)]
struct Wrapper<T> {
    value: T,
}

#[make_ule(BorrowedULE)]
struct Borrowed<'a> {
    value: &'a u8,
}

#[make_ule(ArrayULE)]
#[repr(u8)]
enum Array<const N: usize> {
    A = 0,
}

#[make_ule(BitsULE)]
#[repr(C)]
union Bits {
    a: u8,
    b: i8,
}

// The helper attributes are read before the kind of item is looked at.
#[make_ule(OtherBitsULE)]
#[tessom::skip_derive(Hash)]
union OtherBits {
    a: u8,
}

// The refused items are gone.
mod dropped {
    pub fn uses(_: super::Wrapper<u8>, _: super::Bits) {}
}

fn main() {}
