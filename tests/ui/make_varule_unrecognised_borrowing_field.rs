use tessom_derive::make_varule;

// Beside a field that is unsized, a field that borrows with the struct's
// lifetime but is not recognised gets its own message, at the field, and
// not a lifetime the companion does not declare.
#[make_varule(AULE)]
struct A<'a> {
    name: &'a str,
    b: Cow<'a, 'a, str>,
}

// Only the variable-width container takes a format.
#[make_varule(BULE)]
struct B<'a> {
    name: &'a str,
    b: Tessom<'a, u16, Index8>,
}

// The variable-width container takes one format, not two.
#[make_varule(CULE)]
struct C<'a> {
    name: &'a str,
    c: VarTessom<'a, str, Index16, Index32>,
}

fn main() {}
