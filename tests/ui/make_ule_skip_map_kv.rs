// skip_derive(TessomMapKV) removes the map impl that code may rely on.
use tessom::maps::TessomMapKV;
use tessom_derive::make_ule;

#[make_ule(PlainULE)]
#[tessom::skip_derive(TessomMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Plain {
    a: u8,
}

#[make_ule(PlainEnumULE)]
#[tessom::skip_derive(TessomMapKV)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
enum PlainEnum {
    A = 0,
}

fn get_type<'a, K: TessomMapKV<'a>>() {}

fn main() {
    get_type::<Plain>();
    get_type::<PlainEnum>();
    let _ = PlainEnum::new_from_u8(0);
}
