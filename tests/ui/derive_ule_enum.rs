use tessom_derive::ULE;

// The compiler refuses `packed` on an enum too; the derive still says why it
// cannot apply.
#[derive(ULE)]
#[repr(C, packed)]
enum Packed {
    A,
}

fn main() {}
