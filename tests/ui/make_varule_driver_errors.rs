use tessom_derive::make_varule;

#[make_varule(GenericULE)]
struct Generic<'a, T> { a: &'a str, b: T }

#[make_varule(BoundULE)]
struct Bound<'a: 'static> { a: &'a str }

#[make_varule(EnumULE)]
enum Enum { A }

#[make_varule(UnitULE)]
struct Unit;

#[make_varule(HelperULE)]
#[tessom::skip_derive(Clone)]
struct Helper<'a> { a: &'a str }

#[make_varule(FieldHelperULE)]
struct FieldHelper<'a> { #[tessom::varule(A, B)] a: &'a str }

#[make_varule(OrderULE)]
struct Order<'a>(&'a str, u32);



#[make_varule(CfgUnsizedULE)]
struct CfgUnsized<'a> {
    a: u8,
    #[cfg(any())]
    b: &'a str,
    c: &'a str,
}

#[make_varule(CfgTupleULE)]
struct CfgTuple<'a>(#[cfg_attr(any(), cfg(any()))] u8, &'a str);
fn main() {}
