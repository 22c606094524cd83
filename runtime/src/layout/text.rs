//! Descriptions put together, and hashed, when the code is built.

use alloc::string::String;

/// The description of a layout that is not known: the default `LAYOUT` of
/// a hand-written `ULE`, `VarULE` or `AsULE` impl.
pub const UNKNOWN_LAYOUT: &str = "?";

/// The fingerprint of a layout that is not known, or that holds one.
pub const UNKNOWN_FINGERPRINT: u64 = 0;

const FNV_OFFSET_BASIS: u64 = 0xcbf2_9ce4_8422_2325;
const FNV_PRIME: u64 = 0x0000_0100_0000_01b3;

const fn is_name_byte(byte: u8) -> bool {
    byte.is_ascii_alphanumeric() || byte == b'_' || byte >= 0x80
}

/// Whether the name run starting at `at` directly follows the word `word`
/// and one space, the word starting the text or following a non-name byte.
const fn follows_word(bytes: &[u8], at: usize, word: &[u8]) -> bool {
    let len = word.len() + 1;
    if at < len || bytes[at - 1] != b' ' {
        return false;
    }
    let start = at - len;
    if start > 0 && is_name_byte(bytes[start - 1]) {
        return false;
    }
    let mut i = 0;
    while i < word.len() {
        if bytes[start + i] != word[i] {
            return false;
        }
        i += 1;
    }
    true
}

/// What the scan of the canonical text does at byte `at`: how many bytes it
/// drops there (a name and what marks it as one), or 0 when it keeps them.
const fn dropped_at(bytes: &[u8], at: usize) -> usize {
    if !is_name_byte(bytes[at]) || (at > 0 && is_name_byte(bytes[at - 1])) {
        return 0;
    }
    let mut end = at;
    while end < bytes.len() && is_name_byte(bytes[end]) {
        end += 1;
    }
    if follows_word(bytes, at, b"struct") || follows_word(bytes, at, b"enum") {
        return end - at + (end < bytes.len() && bytes[end] == b' ') as usize;
    }
    if end + 2 <= bytes.len() && bytes[end] == b':' && bytes[end + 1] == b' ' {
        return end + 2 - at;
    }
    if end + 3 <= bytes.len() && bytes[end] == b' ' && bytes[end + 1] == b'=' && bytes[end + 2] == b' ' {
        return end + 3 - at;
    }
    0
}

/// Calls `keep` for each run of kept bytes of the canonical text of
/// `layout`; shared by the hash and the text so that they cannot disagree.
macro_rules! canonical_runs {
    ($layout:expr, |$run:ident| $keep:expr) => {{
        let bytes = $layout.as_bytes();
        let mut at = 0;
        let mut run_start = 0;
        while at < bytes.len() {
            let dropped = dropped_at(bytes, at);
            if dropped == 0 {
                at += 1;
                continue;
            }
            let (_, rest) = bytes.split_at(run_start);
            let ($run, _) = rest.split_at(at - run_start);
            $keep;
            at += dropped;
            run_start = at;
        }
        let (_, $run) = bytes.split_at(run_start);
        $keep;
    }};
}

/// The fingerprint of a description: 64-bit FNV-1a of its
/// [canonical text](canonical_text), or [`UNKNOWN_FINGERPRINT`] when the
/// description holds an unknown layout (`?`). A hash of 0 is taken as 1, so
/// that 0 always means unknown.
///
/// A `const fn`: every `FINGERPRINT` is this, computed when the code is
/// built.
///
/// ```
/// use tessom::layout::fingerprint;
///
/// // Names do not count, types and their order do.
/// assert_eq!(fingerprint("struct A { x: u32, y: str }"), fingerprint("struct B { a: u32, b: str }"));
/// assert_ne!(fingerprint("struct A { x: u32, y: str }"), fingerprint("struct A { y: str, x: u32 }"));
/// assert_eq!(fingerprint("struct A { x: u32, y: ? }"), 0);
/// assert_eq!(fingerprint(""), 0xcbf2_9ce4_8422_2325);
/// ```
#[must_use]
pub const fn fingerprint(layout: &str) -> u64 {
    let bytes = layout.as_bytes();
    let mut i = 0;
    while i < bytes.len() {
        if bytes[i] == b'?' {
            return UNKNOWN_FINGERPRINT;
        }
        i += 1;
    }
    let mut hash = FNV_OFFSET_BASIS;
    canonical_runs!(layout, |run| {
        let mut j = 0;
        while j < run.len() {
            hash = (hash ^ run[j] as u64).wrapping_mul(FNV_PRIME);
            j += 1;
        }
    });
    if hash == UNKNOWN_FINGERPRINT {
        1
    } else {
        hash
    }
}

/// The text that [`fingerprint`] hashes: the description with every name
/// removed.
///
/// Name bytes are ASCII letters and digits, `_` and every byte from 0x80.
/// Scanning from the left, at the start of each run of name bytes:
///
/// 1. a run right after the word `struct` or `enum` and one space (the
///    struct's or enum's name) is dropped with one space after it;
/// 2. else a run followed by `: ` (a field's name, or a tuple field's
///    number) is dropped with the `: `;
/// 3. else a run followed by ` = ` (a variant's name) is dropped with the
///    ` = `;
/// 4. else it is kept. Every other byte is kept.
///
/// ```
/// use tessom::layout::canonical_text;
///
/// assert_eq!(canonical_text("struct Place { id: u32, name: str }"), "struct { u32, str }");
/// assert_eq!(canonical_text("enum Kind { City = 0, Town = 1 }"), "enum { 0, 1 }");
/// assert_eq!(canonical_text("struct Pair { 0: u8, 1: [u16; 2] }"), "struct { u8, [u16; 2] }");
/// ```
///
/// # Panics
///
/// Never: names are dropped whole, so what is left of UTF-8 is UTF-8.
#[must_use]
pub fn canonical_text(layout: &str) -> String {
    let mut text = alloc::vec::Vec::with_capacity(layout.len());
    canonical_runs!(layout, |run| text.extend_from_slice(run));
    // Names are dropped whole, and a name byte is either ASCII or part of a
    // run of bytes from 0x80 that a name keeps or drops together.
    String::from_utf8(text).expect("names are dropped at character boundaries")
}

/// Bytes put together from parts, kept in `CAP` bytes; see
/// `__tessom_layout!`. Not a stable API.
#[doc(hidden)]
pub struct __LayoutText<const CAP: usize> {
    bytes: [u8; CAP],
    len: usize,
}

impl<const CAP: usize> __LayoutText<CAP> {
    /// The parts, one after another; past `CAP` bytes only the length is
    /// counted, and such a text reads as unknown (`__tessom_layout!` picks
    /// one that holds it).
    #[must_use]
    pub const fn new(parts: &[&str]) -> Self {
        let mut text = __LayoutText {
            bytes: [0; CAP],
            len: 0,
        };
        let mut p = 0;
        while p < parts.len() {
            let part = parts[p].as_bytes();
            let mut i = 0;
            while i < part.len() {
                if text.len < CAP {
                    text.bytes[text.len] = part[i];
                }
                text.len += 1;
                i += 1;
            }
            p += 1;
        }
        text
    }

    /// `n` in decimal, for the length of an array.
    #[must_use]
    pub const fn number(mut n: usize) -> Self {
        let mut digits = [0u8; 20];
        let mut count = 0;
        loop {
            digits[count] = b'0' + (n % 10) as u8;
            count += 1;
            n /= 10;
            if n == 0 {
                break;
            }
        }
        let mut text = __LayoutText {
            bytes: [0; CAP],
            len: 0,
        };
        while count > 0 && text.len < CAP {
            count -= 1;
            text.bytes[text.len] = digits[count];
            text.len += 1;
        }
        text
    }

    /// `fields<format> { [u8], … }` with `count` byte strings: a
    /// `MultiFieldsULE` on its own.
    #[must_use]
    pub const fn fields(format: &str, count: usize) -> Self {
        let mut text = Self::new(&["fields<", format, "> {"]);
        let mut i = 0;
        // Past `CAP` the text is unknown whatever follows: a huge `count`
        // must not keep the compiler counting.
        while i < count && text.len <= CAP {
            let item = Self::new(&[if i == 0 { " [u8]" } else { ", [u8]" }]);
            text = text.append(&item);
            i += 1;
        }
        text.append(&Self::new(&[" }"]))
    }

    const fn append(mut self, other: &Self) -> Self {
        let mut i = 0;
        while i < other.len && i < CAP {
            if self.len < CAP {
                self.bytes[self.len] = other.bytes[i];
            }
            self.len += 1;
            i += 1;
        }
        self
    }

    /// The text, borrowed from a constant.
    ///
    /// # Panics
    ///
    /// If the parts were not whole `str`s, which `__tessom_layout!` rules
    /// out.
    #[must_use]
    pub const fn as_str(&'static self) -> &'static str {
        // A description cut short could equal another type's, and a stamp
        // would then take one for the other: an overlong one is unknown.
        if self.len > CAP {
            return "?";
        }
        let (text, _) = self.bytes.split_at(self.len);
        match core::str::from_utf8(text) {
            Ok(text) => text,
            // Whole `str`s, one after another.
            Err(_) => panic!("tessom: a layout text that is not UTF-8"),
        }
    }
}

/// The length of the parts together. Not a stable API.
#[doc(hidden)]
#[must_use]
pub const fn __text_len(parts: &[&str]) -> usize {
    let mut len = 0;
    let mut p = 0;
    while p < parts.len() {
        len += parts[p].len();
        p += 1;
    }
    len
}
