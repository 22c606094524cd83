// A discriminant written as a qualified path holds commas in its generic
// arguments; each macro still reads the enum and answers with its own message.
use std::collections::HashMap;
use tessom_derive::{make_ule, VarULE, ULE};

trait Code {
    const CODE: u8;
}

impl Code for HashMap<u8, u8> {
    const CODE: u8 = 1;
}

#[make_ule(KindULE)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
enum Kind {
    A = 0,
    B = <HashMap<u8, u8> as Code>::CODE,
}

#[derive(ULE)]
#[repr(u8)]
enum Fixed {
    A = <HashMap<u8, u8> as Code>::CODE,
}

#[derive(VarULE)]
#[repr(u8)]
enum Sized {
    A = <HashMap<u8, u8> as Code>::CODE,
}

fn main() {}
