// `#[tessom(crate = path)]` written wrong. Each mistake is the macro's whole
// answer, at the attribute.
use tessom_derive::{make_ule, make_varule, VarULE, ULE};

#[derive(Copy, Clone, ULE)]
#[tessom(crate = tessom)]
#[tessom(crate = ::tessom)]
#[repr(C, packed)]
struct TwiceULE {
    a: u8,
}

#[derive(VarULE)]
#[tessom(crate = tessom, crate = tessom)]
#[repr(C, packed)]
struct TwiceInOneULE {
    a: u8,
    rest: str,
}

#[make_ule(StringULE)]
#[tessom(crate = "::tessom")]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct String(u8);

#[make_ule(GenericULE)]
#[tessom(crate = tessom::<u8>)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Generic(u8);

#[make_ule(KeywordULE)]
#[tessom(crate = fw::struct)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Keyword(u8);

#[make_varule(NoValueULE)]
#[tessom(crate)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct NoValue<'a>(&'a str);

#[make_varule(UnknownKeyULE)]
#[tessom(krate = tessom)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct UnknownKey<'a>(&'a str);

#[derive(Copy, Clone, ULE)]
#[tessom]
#[repr(C, packed)]
struct BareULE {
    a: u8,
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct OnFieldULE {
    #[tessom(crate = tessom)]
    a: u8,
}

#[make_ule(OnVariantULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum OnVariant {
    #[tessom(crate = tessom)]
    A = 0,
}

fn main() {}
