#![allow(dead_code)]
//! Items at every depth, listed in source order: in modules, in a function
//! body and in a block; items without the macros are left out, and the inner
//! attributes above and below are not attributes of the next item.
use tessom_derive::{make_ule, ULE};

mod outer {
    #![allow(unused)]
    #[make_ule(FirstULE)]
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
    pub(crate) struct First(u8);

    #[derive(Clone)]
    pub struct Plain {
        a: u8,
    }

    pub mod inner {
        #[derive(tessom_derive::ULE)]
        #[repr(transparent)]
        pub struct Second(u8);
    }
}

fn body() {
    #[derive(ULE)]
    #[repr(C, packed)]
    struct Third {
        a: u8,
        b: i8,
    }

    let _ = {
        #[make_ule(FourthULE)]
        #[repr(u8)]
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
        enum Fourth {
            Only = 7,
        }
    };
}

#[cfg(test)]
mod tests {
    #[test]
    fn nested() {
        #[derive(crate::ULE)]
        #[repr(transparent)]
        struct Fifth(bool);
    }
}
