// A file that does not lex is reported at the offending place, with no
// expansion at all.
#[derive(ULE)]
#[repr(transparent)]
struct Unfinished(u8);

const TEXT: &str = "never closed;
