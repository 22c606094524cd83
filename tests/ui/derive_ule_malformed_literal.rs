use tessom::ule::RawBytesULE;
use tessom_derive::ULE;

// The compiler reports the bad escape itself, once; the derive hands the
// literal back as it came, so nothing lexes it again.
#[derive(Clone, Copy, ULE)]
#[repr(C, packed)]
struct Escaped {
    a: RawBytesULE<{ let _ = "\q"; 2 }>,
}

fn main() {}
