use tessom_derive::{make_ule, make_varule};

#[make_ule]
struct NoArgument(u8);

#[make_ule()]
struct EmptyArgument(u8);

#[make_ule(A, B)]
struct TwoArguments(u8);

#[make_ule(crate::FooULE)]
struct PathArgument(u8);

#[make_ule("FooULE")]
struct LiteralArgument(u8);

#[make_varule]
struct VarNoArgument {
    name: String,
}

fn main() {}
