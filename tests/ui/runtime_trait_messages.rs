use tessom::ule::{AsULE, EncodeAsVarULE, VarULE};
use tessom_derive::{ULE, VarULE};

// A plain integer is not its own unaligned form.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Reading {
    station: u16,
}

// An owned string is not a view over bytes.
#[derive(VarULE)]
#[repr(C, packed)]
struct Station {
    id: u8,
    name: String,
}

fn main() {
    // Bytes are not encodable as a string. (A bound of our own: a note on
    // a runtime function would pin the runtime's line numbers here.)
    fn encodes_as<T: VarULE + ?Sized, S: EncodeAsVarULE<T> + ?Sized>(_: &S) {}
    encodes_as::<str, _>(&[1u8, 2][..]);
    let _ = <str as VarULE>::parse_bytes(b"");
    // A borrowed string has no fixed-size form.
    fn fixed_size<T: AsULE>() {}
    fixed_size::<&'static str>();
}
