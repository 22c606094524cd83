use tessom_derive::ULE;

// No gaps between the fields, yet only `C, packed` or `transparent` promise that.
#[derive(ULE)]
#[repr(C)]
struct NotPacked {
    a: u8,
    b: u8,
}

#[derive(ULE)]
#[repr(C, packed(1))]
struct PackedWithAlignment {
    a: u8,
}

#[derive(ULE)]
struct NoRepr(u8);

#[derive(ULE)]
#[repr(C, packed)]
struct TypeParameter<T: Copy> {
    a: T,
}

#[derive(ULE)]
#[repr(transparent)]
struct LifetimeParameter<'a>(&'a u8);

#[derive(ULE)]
#[repr(C, packed)]
struct ConstParameter<const N: usize>([u8; N]);

#[derive(ULE)]
#[repr(C, packed)]
union Union {
    a: u8,
}

#[derive(ULE)]
#[repr(transparent)]
struct Unit;

#[derive(ULE)]
#[repr(C, packed)]
struct NoNamedFields {}

#[derive(ULE)]
#[repr(C, packed)]
struct NoTupleFields();

// Only the first failed check is reported: here the repr.
#[derive(ULE)]
enum GenericEnum<T> {
    A(T),
}

fn main() {}
