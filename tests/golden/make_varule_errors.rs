//! #[make_varule] refusals: each is the whole output, the item is dropped.
use tessom_derive::make_varule;

#[make_varule(GenericULE)]
struct Generic<'a, T> { a: &'a str, b: T }

#[make_varule(BoundULE)]
struct Bound<'a: 'static> { a: &'a str }

#[make_varule(SizedULE)]
struct AllSized { a: u8, b: [u8; 4] }

#[make_varule(OrderULE)]
struct Order<'a>(&'a str, u32);

/// Valid, but without a lifetime to borrow for: the conversion's error
/// stands where the conversion would, the rest is emitted.
#[make_varule(StaticULE)]
#[tessom::skip_derive(Ord)]
struct Static { name: &'static str }
