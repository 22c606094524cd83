use tessom::ule::{UleError, ULE};
use tessom_derive::{make_ule, ULE};

// Every field compiled out: the companion would have no bytes.
#[make_ule(GoneULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Gone {
    #[cfg(any())]
    a: u8,
    #[cfg_attr(all(), cfg(any()))]
    b: u16,
}

// One condition holds: nothing to refuse.
#[make_ule(KeptULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Kept {
    #[cfg(any())]
    a: u8,
    #[cfg(all())]
    b: u16,
}

// A zero-sized type that claims to be ULE makes a zero-sized struct of it.
#[derive(Copy, Clone)]
struct Nothing;
unsafe impl ULE for Nothing {
    fn validate_bytes(_: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Empty {
    a: Nothing,
    b: Nothing,
}

fn main() {}
