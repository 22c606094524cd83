// Helper attributes that #[make_ule] refuses. Each refusal is the whole
// output: the item is dropped, so code that names it fails too.
use tessom_derive::make_ule;

#[make_ule(NoListULE)]
#[tessom::derive]
#[derive(Copy, Clone)]
struct NoList(u8);

#[make_ule(NameValueULE)]
#[tessom::skip_derive = Ord]
#[derive(Copy, Clone)]
struct NameValue(u8);

#[make_ule(NotIdentsULE)]
#[tessom::derive(Debug)]
#[tessom::derive(core::fmt::Debug)]
#[derive(Copy, Clone)]
struct NotIdents(u8);

#[make_ule(UnknownKindULE)]
#[tessom::derive(Debug)]
#[tessom::varule(InnerULE)]
#[derive(Copy, Clone)]
struct UnknownKind(u8);

#[make_ule(LowercaseULE)]
#[tessom::derive(Hash, debug)]
#[derive(Copy, Clone)]
struct Lowercase(u8);

#[make_ule(SkipToOwnedULE)]
#[tessom::skip_derive(Ord, ToOwned)]
#[derive(Copy, Clone)]
struct SkipToOwned(u8);

#[make_ule(FormatULE)]
#[tessom::format(tessom::vecs::Index32)]
#[tessom::derive(Serialize)]
#[derive(Copy, Clone)]
struct Format(u8);

#[make_ule(TwoFormatsULE)]
#[tessom::format(u8)]
#[tessom::format(u16)]
#[derive(Copy, Clone)]
struct TwoFormats(u8);

#[make_ule(SerializeULE)]
#[tessom::derive(Debug, Serialize)]
#[derive(Copy, Clone)]
struct Serialize(u8);

// The refused items are gone.
mod dropped {
    pub fn uses(_: super::NoList, _: super::Serialize) {}
}

fn main() {}
