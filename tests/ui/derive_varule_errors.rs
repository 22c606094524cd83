use tessom_derive::VarULE;

#[derive(VarULE)]
#[repr(C)]
struct NotPacked {
    len: u8,
    tail: [u8],
}

#[derive(VarULE)]
#[repr(C, packed)]
struct Generic<'a> {
    prefix: &'a u8,
    tail: str,
}

#[derive(VarULE)]
#[repr(C, packed)]
union Union {
    a: u8,
}

#[derive(VarULE)]
#[repr(transparent)]
struct Empty {}

// Generics and the wrong kind of item, but the repr is reported first.
#[derive(VarULE)]
enum GenericEnum<T> {
    A(T),
}

fn main() {}
