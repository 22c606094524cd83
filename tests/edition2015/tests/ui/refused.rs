// Each refusal reads as in any other edition: the macro's own message at
// the code that is wrong.

#[tessom::make_varule(PairULE)]
pub struct Pair<'a, 'b> {
    pub a: &'a str,
    pub b: &'b str,
}

#[derive(Copy, Clone, tessom::ULE)]
pub struct Unpacked {
    pub a: u8,
}

#[tessom::make_ule(KindULE)]
#[derive(Copy, Clone)]
pub enum Kind {
    A,
}

fn main() {}
