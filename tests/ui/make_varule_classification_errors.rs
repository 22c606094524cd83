use tessom_derive::make_varule;

// No field is unsized: the last field's type says why it is not.
#[make_varule(AULE)]
struct A { a: u8, b: (u8, u8) }

#[make_varule(BULE)]
struct B { b: std::borrow::Cow<'static, str> }

#[make_varule(CULE)]
struct C<'a> { c: VarTessomCow<'a, String> }

#[make_varule(DULE)]
struct D { d: Fn(u8) -> u8 }

#[make_varule(EULE)]
struct E<'a> { e: Cow<'a, 'a, str> }

#[make_varule(FULE)]
struct F { f: u32 }

#[make_varule(GULE)]
struct G { g: Box<String> }

#[make_varule(HULE)]
struct H<'a> { h: &'a [u8; 4] }

fn main() {}
