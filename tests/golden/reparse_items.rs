//! tessom-expand --reparse: every struct, enum and union printed back from
//! its syntax tree; templates are skipped and a DSL that is no Rust item is
//! reported.

pub(crate) struct Generic<'a, T: ?Sized + 'a, const N: usize = 3>
where
    T: Clone,
{
    slice: &'a [T; N],
    f: for<'b> fn(&'b u8) -> Box<dyn Fn() + Send + 'b>,
}

// Names that later editions reserve, and visibility on variants.
enum Keywords {
    pub Gen { gen: u8, r#try: u8 },
    Dyn(<u8 as Trait>::Assoc) = 1 << 2,
}

union Bits {
    int: u32,
    float: f32,
}

fn f(union: u8) -> u8 {
    union as u8
}

macro_rules! make {
    ($inner:ty) => {
        struct Wrapper($inner);
    };
}

fn generated() -> proc_macro2::TokenStream {
    quote! {
        struct Visitor #generics { #(#fields),* }
    }
}

bitflags! {
    struct Flags: u32 {
        const A = 1;
    }
}
