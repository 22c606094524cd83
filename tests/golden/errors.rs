//! One error of each macro, reported at its start span with the message
//! unescaped; the items that parse come back as the macro leaves them.

// Not packed: the derive reports at the whole item as it sees it, which
// starts at its first attribute that is not a plain `derive`.
#[derive(tessom_derive::ULE)]
#[tessom::derive(Debug)]
#[repr(C)]
struct Padded {
    a: u8,
    b: u32,
}

// The item does not parse: the parser's error, which quotes the literal.
#[derive(VarULE)]
#[repr(C, packed)]
struct Quoted {
    a: u8,
    tail: "str\n",
}

// Two arguments: only the parse error at the token after the first; the
// struct is not emitted again.
#[make_ule(PointULE, Extra)]
struct Point {
    x: u8,
}

// A discriminant out of range: the enum stays, the error replaces the
// companion and what would name it.
#[make_ule(LevelULE)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 256,
}

// No companion name: only the parse error, the struct is dropped.
#[make_varule]
struct Person {
    name: String,
}

// Columns count characters, as the compiler's do: the error is at 48:28,
// not at the byte column 31.
#[make_ule(SignULE)]
#[repr(u8)]
enum Sign { Äö = 1, Ñ = 2, B }
