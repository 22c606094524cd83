//! Derives and attribute macros for the unaligned, byte-validated types of
//! the `tessom` crate.
//!
//! The macros themselves are written in C++ (the `.cpp` files beside this
//! one); this crate declares them, hands the compiler's tokens to that core
//! in a flat form and rebuilds its answer. Both directions walk token trees
//! with an explicit stack, so nesting depth never grows the compiler's stack.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt::Write as _;
use std::os::raw::{c_char, c_void};

/// Implements `tessom::ule::ULE` for a `#[repr(C, packed)]` or
/// `#[repr(transparent)]` struct whose fields are all `ULE` types.
///
/// The generated `validate_bytes` accepts a slice of whole values whose
/// fields each pass their own validation.
#[proc_macro_derive(ULE)]
pub fn ule_derive(item: TokenStream) -> TokenStream {
    expand(Macro::Ule, TokenStream::new(), item)
}

/// Implements `tessom::ule::VarULE` for a `#[repr(C, packed)]` or
/// `#[repr(transparent)]` struct whose last field is an unsized `VarULE` type
/// and whose other fields are `ULE` types.
#[proc_macro_derive(VarULE)]
pub fn varule_derive(item: TokenStream) -> TokenStream {
    expand(Macro::VarUle, TokenStream::new(), item)
}

/// `#[make_ule(FooULE)]` on a struct or a `#[repr(u8)]` enum keeps the item
/// and generates `FooULE`, its fixed-size unaligned form, with the `ULE` and
/// `AsULE` implementations that connect the two.
#[proc_macro_attribute]
pub fn make_ule(arguments: TokenStream, item: TokenStream) -> TokenStream {
    expand(Macro::MakeUle, arguments, item)
}

/// `#[make_varule(FooULE)]` on a struct with unsized fields (strings, slices,
/// vectors, ...) keeps the struct and generates `FooULE`, its dynamically
/// sized unaligned form, with its `VarULE` implementation and conversions.
#[proc_macro_attribute]
pub fn make_varule(arguments: TokenStream, item: TokenStream) -> TokenStream {
    expand(Macro::MakeVarUle, arguments, item)
}

// Mirrors of the records in src/lib.h.

#[derive(Clone, Copy)]
#[repr(u32)]
enum Macro {
    Ule = 0,
    VarUle = 1,
    MakeUle = 2,
    MakeVarUle = 3,
}

const KIND_IDENT: u8 = 0;
const KIND_PUNCT: u8 = 1;
const KIND_LITERAL: u8 = 2;
const KIND_OPEN: u8 = 3;
const KIND_CLOSE: u8 = 4;

const CALL_SITE: u32 = u32::MAX;
const STATUS_TOKENS: u32 = 0;
const STATUS_ABORT: u32 = 1;

#[repr(C)]
#[derive(Clone, Copy)]
struct TsdToken {
    kind: u8,
    aux: u8,
    reserved: u16,
    span: u32,
    text_offset: u32,
    text_len: u32,
}

#[repr(C)]
struct TsdInput {
    tokens: *const TsdToken,
    len: usize,
    text: *const c_char,
    text_len: usize,
}

#[repr(C)]
struct TsdOutput {
    status: u32,
    tokens: *const TsdToken,
    len: usize,
    text: *const c_char,
    text_len: usize,
    owner: *mut c_void,
}

extern "C" {
    fn tsd_expand(macro_kind: u32, arguments: *const TsdInput, item: *const TsdInput, out: *mut TsdOutput);
    fn tsd_free(out: *mut TsdOutput);
}

fn expand(macro_kind: Macro, arguments: TokenStream, item: TokenStream) -> TokenStream {
    let mut origins = Vec::new();
    let arguments = FlatTokens::from_stream(arguments, &mut origins);
    let item = FlatTokens::from_stream(item, &mut origins);
    let mut answer = CoreAnswer(TsdOutput {
        status: STATUS_ABORT,
        tokens: std::ptr::null(),
        len: 0,
        text: std::ptr::null(),
        text_len: 0,
        owner: std::ptr::null_mut(),
    });
    // SAFETY: both inputs point into buffers that outlive the call, and the
    // core always fills the output.
    unsafe { tsd_expand(macro_kind as u32, &arguments.as_input(), &item.as_input(), &mut answer.0) };
    let (tokens, text) = answer.buffers();
    match answer.0.status {
        STATUS_TOKENS => match std::str::from_utf8(text) {
            Ok(text) => rebuild(tokens, text, &origins),
            Err(_) => fail("token text is not UTF-8".to_string()),
        },
        STATUS_ABORT => panic!("{}", String::from_utf8_lossy(text)),
        status => fail(format!("unknown status {status}")),
    }
}

/// The core's answer, freed when dropped, so that a panic while reading it
/// does not leak it.
struct CoreAnswer(TsdOutput);

impl CoreAnswer {
    fn buffers(&self) -> (&[TsdToken], &[u8]) {
        let out = &self.0;
        // SAFETY: the core hands back `len` records and `text_len` bytes that
        // stay valid until tsd_free, which only `drop` calls.
        let (tokens, text) =
            unsafe { (raw_slice(out.tokens, out.len), raw_slice(out.text.cast::<u8>(), out.text_len)) };
        match (tokens, text) {
            (Some(tokens), Some(text)) => (tokens, text),
            _ => fail("a null buffer with a length".to_string()),
        }
    }
}

impl Drop for CoreAnswer {
    fn drop(&mut self) {
        // SAFETY: filled by tsd_expand, freed only here.
        unsafe { tsd_free(&mut self.0) };
    }
}

/// An input token as the core refers to it, by its place in the table of
/// both inputs' tokens (its span handle).
struct Origin {
    span: Span,
    /// A literal with its text, for handing it back as the compiler made it
    /// when the core copies it unchanged (see `rebuild`).
    literal: Option<(Literal, Box<str>)>,
}

/// The flat form handed to the core: a group is an Open record, its
/// contents and a Close record; texts live in one buffer.
struct FlatTokens {
    tokens: Vec<TsdToken>,
    text: String,
}

impl FlatTokens {
    fn from_stream(stream: TokenStream, origins: &mut Vec<Origin>) -> FlatTokens {
        let mut flat = FlatTokens { tokens: Vec::new(), text: String::new() };
        // Each frame is the rest of one group's contents, with what its Close
        // record needs once they run out; the outermost stream has none.
        let mut stack = vec![(stream.into_iter(), None)];
        while let Some((iter, close)) = stack.last_mut() {
            let Some(tree) = iter.next() else {
                if let Some((aux, span)) = *close {
                    flat.push(KIND_CLOSE, aux, span, origins);
                }
                stack.pop();
                continue;
            };
            match tree {
                TokenTree::Ident(ident) => {
                    let start = flat.text.len();
                    let _ = write!(flat.text, "{ident}");
                    flat.push_text(KIND_IDENT, 0, start, Origin { span: ident.span(), literal: None }, origins);
                }
                TokenTree::Punct(punct) => {
                    let start = flat.text.len();
                    flat.text.push(punct.as_char());
                    let joint = u8::from(punct.spacing() == Spacing::Joint);
                    flat.push_text(KIND_PUNCT, joint, start, Origin { span: punct.span(), literal: None }, origins);
                }
                TokenTree::Literal(literal) => {
                    let start = flat.text.len();
                    let _ = write!(flat.text, "{literal}");
                    let text = flat.text[start..].into();
                    let origin = Origin { span: literal.span(), literal: Some((literal, text)) };
                    flat.push_text(KIND_LITERAL, 0, start, origin, origins);
                }
                TokenTree::Group(group) => {
                    let aux = delimiter_code(group.delimiter());
                    flat.push(KIND_OPEN, aux, group.span(), origins);
                    stack.push((group.stream().into_iter(), Some((aux, group.span_close()))));
                }
            }
        }
        flat
    }

    fn push(&mut self, kind: u8, aux: u8, span: Span, origins: &mut Vec<Origin>) {
        let start = self.text.len();
        self.push_text(kind, aux, start, Origin { span, literal: None }, origins);
    }

    /// Records a token whose text runs from `start` to the end of the buffer.
    fn push_text(&mut self, kind: u8, aux: u8, start: usize, origin: Origin, origins: &mut Vec<Origin>) {
        let handle = u32::try_from(origins.len()).ok().filter(|&h| h != CALL_SITE);
        let (Some(handle), Ok(text_offset), Ok(text_len)) =
            (handle, u32::try_from(start), u32::try_from(self.text.len() - start))
        else {
            panic!("tessom-derive: the macro input is too large");
        };
        origins.push(origin);
        self.tokens.push(TsdToken { kind, aux, reserved: 0, span: handle, text_offset, text_len });
    }

    fn as_input(&self) -> TsdInput {
        TsdInput {
            tokens: self.tokens.as_ptr(),
            len: self.tokens.len(),
            text: self.text.as_ptr().cast(),
            text_len: self.text.len(),
        }
    }
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => 0,
        Delimiter::Bracket => 1,
        Delimiter::Brace => 2,
        Delimiter::None => 3,
    }
}

/// `None` for a null pointer with a length.
///
/// # Safety
///
/// A non-null `ptr` must point to `len` initialized values.
unsafe fn raw_slice<'a, T>(ptr: *const T, len: usize) -> Option<&'a [T]> {
    if len == 0 {
        Some(&[])
    } else if ptr.is_null() {
        None
    } else {
        // SAFETY: checked non-null; the caller vouches for the rest.
        Some(unsafe { std::slice::from_raw_parts(ptr, len) })
    }
}

/// One group being rebuilt; the outermost stream has no delimiter.
struct Frame {
    open: Option<(Delimiter, Span)>,
    trees: Vec<TokenTree>,
}

fn rebuild(tokens: &[TsdToken], text: &str, origins: &[Origin]) -> TokenStream {
    let origin_of = |token: &TsdToken| match token.span {
        CALL_SITE => None,
        handle => match origins.get(handle as usize) {
            Some(origin) => Some(origin),
            None => fail(format!("span handle {handle} out of range")),
        },
    };
    // The innermost group being filled is last.
    let mut stack = vec![Frame { open: None, trees: Vec::new() }];
    for token in tokens {
        let start = token.text_offset as usize;
        let end = start.checked_add(token.text_len as usize);
        let Some(token_text) = end.and_then(|end| text.get(start..end)) else {
            fail(format!("text at {start}+{} out of bounds", token.text_len));
        };
        let origin = origin_of(token);
        let span = origin.map_or_else(Span::call_site, |origin| origin.span);
        let tree = match token.kind {
            KIND_IDENT => TokenTree::Ident(make_ident(token_text, span).unwrap_or_else(|| {
                fail(format!("`{token_text}` is not an identifier"))
            })),
            KIND_PUNCT => {
                let mut chars = token_text.chars();
                let (Some(c), None) = (chars.next(), chars.next()) else {
                    fail(format!("`{token_text}` is not one punctuation character"));
                };
                if !"=<>!~+-*/%^&|@.,;:#$?'".contains(c) {
                    fail(format!("`{c}` is not a punctuation character"));
                }
                let spacing = if token.aux == 1 { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(c, spacing);
                punct.set_span(span);
                TokenTree::Punct(punct)
            }
            KIND_LITERAL => {
                // Parsing an input literal's text would lex it a second time,
                // and one the compiler has already reported as malformed (a
                // bad escape) would be reported again, as a fatal error in
                // "<proc-macro source code>" that hides the user's others.
                let copied = origin.and_then(|origin| origin.literal.as_ref());
                match copied.filter(|(_, copied_text)| **copied_text == *token_text) {
                    Some((literal, _)) => TokenTree::Literal(literal.clone()),
                    None => {
                        let Ok(mut literal) = token_text.parse::<Literal>() else {
                            fail(format!("`{token_text}` is not a literal"));
                        };
                        literal.set_span(span);
                        TokenTree::Literal(literal)
                    }
                }
            }
            KIND_OPEN => {
                let delimiter = delimiter_from_code(token.aux).unwrap_or_else(|| {
                    fail(format!("unknown delimiter {}", token.aux))
                });
                stack.push(Frame { open: Some((delimiter, span)), trees: Vec::new() });
                continue;
            }
            KIND_CLOSE => {
                // Popping the outermost frame means there was no group to close.
                let Some(Frame { open: Some((delimiter, open_span)), trees }) = stack.pop() else {
                    fail("a group closed that was never opened".to_string());
                };
                if delimiter_from_code(token.aux) != Some(delimiter) {
                    fail("a group closed with another delimiter".to_string());
                }
                let mut group = Group::new(delimiter, trees.into_iter().collect());
                group.set_span(open_span);
                TokenTree::Group(group)
            }
            kind => fail(format!("unknown token kind {kind}")),
        };
        if let Some(frame) = stack.last_mut() {
            frame.trees.push(tree);
        }
    }
    match stack.pop() {
        Some(Frame { open: None, trees }) if stack.is_empty() => trees.into_iter().collect(),
        _ => fail("a group was never closed".to_string()),
    }
}

/// The core broke the exchange's rules: report it rather than build from it.
fn fail(what: String) -> ! {
    panic!("tessom-derive internal error: the core answered with malformed tokens ({what})")
}

fn delimiter_from_code(code: u8) -> Option<Delimiter> {
    match code {
        0 => Some(Delimiter::Parenthesis),
        1 => Some(Delimiter::Bracket),
        2 => Some(Delimiter::Brace),
        3 => Some(Delimiter::None),
        _ => None,
    }
}

/// `Ident::new` panics on a bad name with a message that would not point
/// at this crate, so the shape of an ASCII name is checked here first.
fn make_ident(text: &str, span: Span) -> Option<Ident> {
    // What macro_rules leaves of `$crate` in the tokens it hands on.
    if text == "$crate" {
        return Some(Ident::new(text, span));
    }
    let (raw, name) = match text.strip_prefix("r#") {
        Some(name) => (true, name),
        None => (false, text),
    };
    if !name.is_ascii() {
        // Which other characters may start or continue a name (a virama, a
        // middle dot, ...) only the compiler's tables say, and it normalises
        // them too, so such a name goes to it as it is. The core only forms
        // them from the input's own names.
        return Some(if raw { Ident::new_raw(name, span) } else { Ident::new(name, span) });
    }
    let mut chars = name.chars();
    let first = chars.next()?;
    let well_formed =
        (first == '_' || first.is_ascii_alphabetic()) && chars.all(|c| c == '_' || c.is_ascii_alphanumeric());
    // These can never be raw identifiers.
    let not_raw = matches!(name, "_" | "crate" | "self" | "Self" | "super");
    if !well_formed || (raw && not_raw) {
        return None;
    }
    Some(if raw { Ident::new_raw(name, span) } else { Ident::new(name, span) })
}
