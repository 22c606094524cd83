// Enums that #[make_ule] cannot store in one byte. The enum itself is kept,
// with the shared impls after the error; most cases skip the map impl, which
// would name the companion that was never generated.
use tessom_derive::make_ule;

#[make_ule(NoReprULE)]
#[derive(Copy, Clone)]
enum NoRepr {
    A = 0,
}

#[make_ule(ReprCULE)]
#[tessom::skip_derive(TessomMapKV)]
#[repr(C)]
enum ReprC {
    A = 0,
}

#[make_ule(EmptyULE)]
#[tessom::skip_derive(TessomMapKV)]
#[repr(u8)]
enum Empty {}

#[make_ule(WithDataULE)]
#[tessom::skip_derive(TessomMapKV)]
#[repr(u8)]
enum WithData {
    A = 0,
    B(u8) = 1,
}

#[make_ule(ImplicitULE)]
#[tessom::skip_derive(TessomMapKV)]
#[repr(u8)]
enum Implicit {
    A = 0,
    B,
}

const TWO: u8 = 2;

#[make_ule(NamedConstULE)]
#[tessom::skip_derive(TessomMapKV)]
#[repr(u8)]
enum NamedConst {
    A = TWO,
}

#[make_ule(ArithmeticULE)]
#[tessom::skip_derive(TessomMapKV)]
#[repr(u8)]
enum Arithmetic {
    A = 0,
    B = 1 + 1,
}

#[make_ule(TooBigULE)]
#[tessom::skip_derive(TessomMapKV)]
#[repr(u8)]
enum TooBig {
    A = 255,
    B = 256,
}

// Kept: the code after them still sees the enums.
mod kept {
    pub fn uses(_: super::NoRepr, _: super::ReprC, _: super::WithData, _: super::Implicit) {}
}

fn main() {
    let _ = (NamedConst::A, Arithmetic::B, TooBig::A);
}
