//! The traits that tie a type to its byte representation.
//!
//! - [`ULE`]: a fixed-size type that can be viewed in place over bytes.
//! - [`AsULE`]: a type with a fixed-size unaligned form.
//! - [`VarULE`]: a dynamically sized type that can be viewed in place over bytes.
//! - [`EncodeAsVarULE`]: a value that can be written as the bytes of a [`VarULE`].

mod array;
mod encode;
mod multi;
mod option;
mod option_var;
mod plain;
mod tuple;

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::fmt;

pub(crate) use encode::{
    append_encoded, as_uninit_mut, copy_bytes, encode_as_bytes, debug_check, debug_check_encoded, encode_to_bytes, try_encode_to_bytes,
};
pub use encode::{
    copy_to_uninit, encode_varule_append, encode_varule_to_box, try_encode_varule_append, try_encode_varule_to_box,
    write_through_uninit, EncodeAsVarULE,
};
pub use multi::{MultiFieldsULE, MultiFieldsWriter};
pub use option::OptionULE;
pub use option_var::OptionVarULE;
pub(crate) use plain::{ends_in_ascii, is_utf8, is_utf8_continuation};
pub use plain::{CharULE, NonZeroULE, RawBytesULE};
pub use tuple::{Tuple2ULE, Tuple3ULE};

/// Why a byte slice was refused.
///
/// Carries the name of the type that refused it, so that a failure deep
/// inside a nested container still says what was being read, and its
/// [`path`](UleError::path): the elements of containers and the fields (of
/// a type the macros generated, or a map's keys or values) it lies in, from
/// the outermost to the innermost, so that a corrupted file can be located.
///
/// ```
/// use tessom::ule::{RawBytesULE, UleError, ULE};
/// use tessom::VarTessom;
///
/// let error = bool::parse_bytes_to_slice(&[0, 1, 2]).unwrap_err();
/// assert_eq!(error.to_string(), "bytes do not form a valid bool (element 2 of [bool])");
/// let at = error.element().unwrap();
/// assert_eq!(at.container, "[bool]");
/// assert_eq!(at.index, 2);
///
/// let error = RawBytesULE::<2>::parse_bytes_to_slice(&[1, 2, 3]).unwrap_err();
/// assert!(matches!(error, UleError::InvalidLength { len: 3, .. }));
///
/// // The second of two strings is not UTF-8.
/// let mut bytes = VarTessom::<str>::from(&["ok", "no"][..]).as_bytes().to_vec();
/// *bytes.last_mut().unwrap() = 0xFF;
/// let error = VarTessom::<str>::try_from_bytes(&bytes).unwrap_err();
/// assert_eq!(error.to_string(), "bytes do not form a valid str (element 1 of VarTessomSlice<str>)");
/// ```
#[derive(Debug, Clone, PartialEq, Eq)]
#[non_exhaustive]
pub enum UleError {
    /// The slice's length cannot hold whole values of the type.
    InvalidLength {
        /// The type being read.
        ty: TypeName,
        /// Length of the refused slice.
        len: usize,
        /// Where in nested values the bytes were refused.
        path: ErrorPath,
    },
    /// The length fits, but the bytes do not form a valid value.
    ParseError {
        /// The type being read.
        ty: TypeName,
        /// Where in nested values the bytes were refused.
        path: ErrorPath,
    },
    /// Values that hold values of their own kind nest deeper than
    /// [`MAX_VALIDATION_DEPTH`] levels.
    TooDeep {
        /// The type whose value is past the limit.
        ty: TypeName,
        /// Where in nested values the bytes were refused.
        path: ErrorPath,
    },
    /// A [`TessomMap`](crate::TessomMap)'s keys and values are valid
    /// containers, but do not make a map.
    InvalidMap {
        /// The map type.
        ty: TypeName,
        /// Which check failed.
        fault: MapFault,
        /// Where in nested values the bytes were refused.
        path: ErrorPath,
    },
}

/// Which check of a [`TessomMap`](crate::TessomMap)'s byte form failed,
/// for [`UleError::InvalidMap`].
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
#[non_exhaustive]
pub enum MapFault {
    /// The key of entry `entry` is smaller than the key before it.
    KeysOutOfOrder {
        /// Position of the key, from 0.
        entry: usize,
    },
    /// The key of entry `entry` equals the key before it.
    RepeatedKey {
        /// Position of the key, from 0.
        entry: usize,
    },
    /// There are not as many values as keys.
    CountsDiffer {
        /// How many keys there are.
        keys: usize,
        /// How many values there are.
        values: usize,
    },
}

impl fmt::Display for MapFault {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match *self {
            MapFault::KeysOutOfOrder { entry } => write!(f, "keys out of order at entry {entry}"),
            MapFault::RepeatedKey { entry } => write!(f, "a repeated key at entry {entry}"),
            MapFault::CountsDiffer { keys, values } => {
                write!(f, "the counts differ: {keys} keys, {values} values")
            }
        }
    }
}

/// How many levels deep values of derived `VarULE` types may nest inside one
/// another in bytes being validated: a `#[derive(VarULE)]` type whose tail
/// holds more of its kind (a tree whose nodes hold a `VarTessomSlice` of
/// nodes, as below) counts one level per value on the path from the
/// outermost one.
///
/// Each level is validated by a call of its own, so without a limit the
/// input decides how deep the stack grows. Deeper input is refused with
/// [`UleError::TooDeep`]. At the limit a chain of the `Node`s below takes
/// about 290 KiB of stack in a debug build and 65 KiB in a release build
/// (rustc 1.95 on x86-64, `bench/validation_stack.sh`), on top of what the
/// caller uses: validating such data on a thread with a small stack wants
/// a release build, or a thread of its own.
///
/// Encoding does not count levels: a value nested deeper than the limit is
/// written, and its bytes are refused when they are read (in debug builds
/// too, where the encoders check what they write but let this refusal
/// pass). A program that builds trees from outside data and stores them
/// bounds their depth itself, or parses what it wrote before keeping it.
///
/// A `#[make_varule]` struct holds values of its own kind through a list of
/// the struct (`kids: Vec<Node>`, `Vec<Self>`), or borrows them through a
/// `VarTessom` or `TessomMap` of its companion (below). Two structs that
/// hold each other are refused by the compiler (E0275): each one's impls
/// would stand on the other's.
///
/// ```
/// # #[cfg(feature = "derive")] {
/// use tessom::ule::{UleError, VarULE, MAX_VALIDATION_DEPTH};
/// use tessom::vecs::Index32;
/// use tessom::{VarTessomSlice, VarULE};
///
/// #[derive(VarULE)]
/// #[repr(C, packed)]
/// struct Node {
///     tag: u8,
///     kids: VarTessomSlice<Node, Index32>,
/// }
///
/// // Nodes `levels` deep, each the only kid of the one before: a leaf is its
/// // tag alone, a parent its tag, a count of 1, its kid's end, the kid.
/// fn chain(levels: usize) -> Vec<u8> {
///     let mut bytes = vec![7];
///     for _ in 1..levels {
///         let mut parent = vec![7, 1, 0, 0, 0];
///         parent.extend((bytes.len() as u32).to_le_bytes());
///         parent.extend(bytes);
///         bytes = parent;
///     }
///     bytes
/// }
/// assert!(Node::parse_bytes(&chain(MAX_VALIDATION_DEPTH)).is_ok());
/// let error = Node::validate_bytes(&chain(MAX_VALIDATION_DEPTH + 1)).unwrap_err();
/// assert!(matches!(error, UleError::TooDeep { .. }));
/// # }
/// ```
///
/// The same tree through `#[make_varule]`, its kids borrowed in place:
///
#[cfg_attr(feature = "derive", doc = "```")]
#[cfg_attr(not(feature = "derive"), doc = "```ignore")]
/// use tessom::ule::{encode_varule_to_box, VarULE};
/// use tessom::{make_varule, VarTessom};
///
/// #[make_varule(NodeULE)]
/// #[tessom::skip_derive(Ord)]
/// struct Node<'a> {
///     tag: u8,
///     kids: VarTessom<'a, NodeULE>,
/// }
///
/// let leaf = encode_varule_to_box::<_, NodeULE>(&Node { tag: 1, kids: VarTessom::new() });
/// let root = encode_varule_to_box::<_, NodeULE>(&Node { tag: 0, kids: VarTessom::from(&[&*leaf][..]) });
/// let root = NodeULE::parse_bytes(root.as_bytes()).unwrap();
/// assert_eq!(root.kids.get(0).unwrap().tag, 1);
/// ```
pub const MAX_VALIDATION_DEPTH: usize = 128;

/// The name of a type as its users write it: `VarTessomSlice<str, Index32>`,
/// without the module paths of [`core::any::type_name`], which it compares
/// and prints as.
///
/// ```
/// use tessom::ule::TypeName;
///
/// let name = TypeName::of::<tessom::VarTessom<'static, str, tessom::vecs::Index32>>();
/// assert_eq!(name, "VarTessom<str, Index32>");
/// assert_eq!(name.to_string(), "VarTessom<str, Index32>");
/// assert!(name.full().starts_with("tessom::"));
/// ```
#[derive(Clone, Copy, PartialEq, Eq, Hash)]
pub struct TypeName(&'static str);

impl TypeName {
    /// The name of `T`.
    #[must_use]
    pub fn of<T: ?Sized>() -> Self {
        TypeName(core::any::type_name::<T>())
    }

    /// The name with its module paths, as [`core::any::type_name`] gives
    /// it.
    #[must_use]
    pub fn full(self) -> &'static str {
        self.0
    }
}

impl fmt::Display for TypeName {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        ShortName(self.0).fmt(f)
    }
}

impl fmt::Debug for TypeName {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "\"{self}\"")
    }
}

/// Compares the name as users write it.
impl PartialEq<str> for TypeName {
    fn eq(&self, other: &str) -> bool {
        /// Consumes `rest` as long as what is written matches it.
        struct Matches<'s> {
            rest: &'s str,
            matched: bool,
        }
        impl fmt::Write for Matches<'_> {
            fn write_str(&mut self, s: &str) -> fmt::Result {
                match self.rest.strip_prefix(s) {
                    Some(rest) => self.rest = rest,
                    None => self.matched = false,
                }
                Ok(())
            }
        }
        let mut matches = Matches {
            rest: other,
            matched: true,
        };
        fmt::write(&mut matches, format_args!("{self}")).is_ok()
            && matches.matched
            && matches.rest.is_empty()
    }
}

impl PartialEq<&str> for TypeName {
    fn eq(&self, other: &&str) -> bool {
        *self == **other
    }
}

/// The element of a container in which a [`UleError`] was found: a step of
/// its [`ErrorPath`].
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct ElementAt {
    /// The container type.
    pub container: TypeName,
    /// Position of the refused element, from 0.
    pub index: usize,
}

/// The field of a type in which a [`UleError`] was found: a field of a
/// `#[make_varule]` or derived companion, or the keys or values of a map; a
/// step of its [`ErrorPath`].
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct FieldAt {
    /// The type the field belongs to.
    pub ty: TypeName,
    /// The field's name as the type declares it (a tuple field's position),
    /// `keys` or `values` for a map.
    pub field: &'static str,
}

/// One step of an [`ErrorPath`]: into an element of a container, or into a
/// field.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub enum PathStep {
    /// An element of a container.
    Element(ElementAt),
    /// A field of a type.
    Field(FieldAt),
}

impl fmt::Display for PathStep {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            PathStep::Element(ElementAt { container, index }) => write!(f, "element {index} of {container}"),
            PathStep::Field(FieldAt { ty, field }) => write!(f, "field `{field}` of {ty}"),
        }
    }
}

/// Where in nested values a [`UleError`] was found: the fields and
/// container elements on the way from the outermost value read to the
/// refused bytes, outermost first.
///
/// Put together on the way out of a failed check only (the checks that
/// pass never touch it). [`Display`](fmt::Display) writes a path of more
/// than [`ErrorPath::SHOWN`] steps as its outermost and innermost ones with
/// `…` between; [`iter`](Self::iter) has them all.
///
/// ```
/// use tessom::ule::{PathStep, UleError, VarULE};
/// use tessom::VarTessom;
///
/// // Lists of names; the first name of the second list is not UTF-8.
/// let lists = [vec!["ok"], vec!["no", "x"]];
/// let mut bytes = VarTessom::<tessom::VarTessomSlice<str>>::from(&lists[..]).as_bytes().to_vec();
/// let at = bytes.windows(2).position(|w| w == b"no").unwrap();
/// bytes[at] = 0xFF;
/// let error = VarTessom::<tessom::VarTessomSlice<str>>::try_from_bytes(&bytes).unwrap_err();
/// assert_eq!(
///     error.to_string(),
///     "bytes do not form a valid str \
///      (element 1 of VarTessomSlice<VarTessomSlice<str>>; element 0 of VarTessomSlice<str>)"
/// );
/// let indexes: Vec<usize> = error
///     .path()
///     .iter()
///     .map(|step| match step {
///         PathStep::Element(at) => at.index,
///         PathStep::Field(_) => unreachable!(),
///     })
///     .collect();
/// assert_eq!(indexes, [1, 0]);
/// ```
#[derive(Clone, PartialEq, Eq, Default)]
pub struct ErrorPath {
    /// In the order they were entered, innermost first: a failed check
    /// returns through the innermost value first.
    steps: Vec<PathStep>,
}

impl ErrorPath {
    /// How many steps [`Display`](fmt::Display) writes before it leaves the
    /// middle of a path out.
    pub const SHOWN: usize = 6;

    const EMPTY: ErrorPath = ErrorPath { steps: Vec::new() };

    /// Adds `step`, the one around all the steps so far.
    fn enter(&mut self, step: PathStep) {
        self.steps.push(step);
    }

    /// The steps, outermost first.
    pub fn iter(&self) -> PathSteps<'_> {
        PathSteps(self.steps.iter().rev())
    }

    /// How many steps the path has.
    #[must_use]
    pub fn len(&self) -> usize {
        self.steps.len()
    }

    /// Whether the error lies in no field and no container element.
    #[must_use]
    pub fn is_empty(&self) -> bool {
        self.steps.is_empty()
    }
}

/// Writes the steps outermost first, `; ` between them; of a long path,
/// the outermost and innermost [`ErrorPath::SHOWN`] together.
impl fmt::Display for ErrorPath {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let outer = Self::SHOWN - Self::SHOWN / 2;
        let inner_from = self.len().saturating_sub(Self::SHOWN / 2);
        for (i, step) in self.iter().enumerate() {
            let shown = self.len() <= Self::SHOWN || i < outer || i >= inner_from;
            if !shown {
                continue;
            }
            if i > 0 {
                f.write_str("; ")?;
            }
            if i == inner_from && self.len() > Self::SHOWN {
                f.write_str("…; ")?;
            }
            step.fmt(f)?;
        }
        Ok(())
    }
}

impl fmt::Debug for ErrorPath {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

impl<'a> IntoIterator for &'a ErrorPath {
    type Item = &'a PathStep;
    type IntoIter = PathSteps<'a>;
    fn into_iter(self) -> PathSteps<'a> {
        self.iter()
    }
}

/// The steps of an [`ErrorPath`], outermost first; from
/// [`ErrorPath::iter`].
#[derive(Debug, Clone)]
#[must_use = "iterators are lazy and do nothing unless consumed"]
pub struct PathSteps<'a>(core::iter::Rev<core::slice::Iter<'a, PathStep>>);

impl<'a> Iterator for PathSteps<'a> {
    type Item = &'a PathStep;
    fn next(&mut self) -> Option<&'a PathStep> {
        self.0.next()
    }
    fn size_hint(&self) -> (usize, Option<usize>) {
        self.0.size_hint()
    }
}

impl DoubleEndedIterator for PathSteps<'_> {
    fn next_back(&mut self) -> Option<Self::Item> {
        self.0.next_back()
    }
}

impl ExactSizeIterator for PathSteps<'_> {}

impl core::iter::FusedIterator for PathSteps<'_> {}

impl UleError {
    /// A slice of `len` bytes cannot hold whole values of `T`.
    #[must_use]
    pub fn length<T: ?Sized>(len: usize) -> Self {
        UleError::InvalidLength {
            ty: TypeName::of::<T>(),
            len,
            path: ErrorPath::EMPTY,
        }
    }

    /// The bytes do not form a valid value of `T`.
    #[must_use]
    pub fn parse<T: ?Sized>() -> Self {
        UleError::ParseError {
            ty: TypeName::of::<T>(),
            path: ErrorPath::EMPTY,
        }
    }

    /// A value of `T` nests deeper than [`MAX_VALIDATION_DEPTH`] levels.
    #[must_use]
    #[cold]
    pub fn too_deep<T: ?Sized>() -> Self {
        UleError::TooDeep {
            ty: TypeName::of::<T>(),
            path: ErrorPath::EMPTY,
        }
    }

    /// The bytes of the map type `M` fail the check `fault`.
    #[cold]
    #[must_use]
    pub fn map<M: ?Sized>(fault: MapFault) -> Self {
        UleError::InvalidMap {
            ty: TypeName::of::<M>(),
            fault,
            path: ErrorPath::EMPTY,
        }
    }

    /// The type named as the one being read.
    #[must_use]
    pub fn type_name(&self) -> TypeName {
        match *self {
            UleError::InvalidLength { ty, .. }
            | UleError::ParseError { ty, .. }
            | UleError::TooDeep { ty, .. }
            | UleError::InvalidMap { ty, .. } => ty,
        }
    }

    /// Where in nested values the error was found: the fields and
    /// container elements from the outermost value read to the refused
    /// bytes.
    #[must_use]
    pub fn path(&self) -> &ErrorPath {
        match self {
            UleError::InvalidLength { path, .. }
            | UleError::ParseError { path, .. }
            | UleError::TooDeep { path, .. }
            | UleError::InvalidMap { path, .. } => path,
        }
    }

    fn path_mut(&mut self) -> &mut ErrorPath {
        match self {
            UleError::InvalidLength { path, .. }
            | UleError::ParseError { path, .. }
            | UleError::TooDeep { path, .. }
            | UleError::InvalidMap { path, .. } => path,
        }
    }

    /// The outermost container element in which the error was found, if a
    /// container reported it: its index is where the refused bytes are
    /// found from the start of what was read. [`path`](Self::path) has the
    /// elements and fields within it.
    #[must_use]
    pub fn element(&self) -> Option<ElementAt> {
        self.path().iter().find_map(|step| match step {
            PathStep::Element(at) => Some(*at),
            PathStep::Field(_) => None,
        })
    }

    /// The outermost field in which the error was found, if a type with
    /// fields reported it; [`path`](Self::path) has the ones within it.
    #[must_use]
    pub fn field(&self) -> Option<FieldAt> {
        self.path().iter().find_map(|step| match step {
            PathStep::Field(at) => Some(*at),
            PathStep::Element(_) => None,
        })
    }

    /// The same error, found at element `index` of the container `C`.
    ///
    /// Containers call this on the way out of a failed validation, so it is
    /// kept out of line: the checks that pass never reach it.
    #[must_use]
    #[cold]
    #[inline(never)]
    pub fn at_element<C: ?Sized>(mut self, index: usize) -> Self {
        self.path_mut().enter(PathStep::Element(ElementAt {
            container: TypeName::of::<C>(),
            index,
        }));
        self
    }

    /// The same error, found in the field `field` of `T`.
    ///
    /// The validators the macros generate call this on the way out of a
    /// failed field, out of line as [`at_element`](Self::at_element).
    #[cold]
    #[inline(never)]
    #[must_use]
    pub fn in_field<T: ?Sized>(mut self, field: &'static str) -> Self {
        self.path_mut().enter(PathStep::Field(FieldAt {
            ty: TypeName::of::<T>(),
            field,
        }));
        self
    }
}

/// A type name without its module paths and erased lifetimes:
/// `tessom::VarTessom<'_, str, tessom::vecs::Index32>` is
/// `VarTessom<str, Index32>`, which is how users write it.
struct ShortName(&'static str);

impl fmt::Display for ShortName {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let mut rest = self.0;
        while !rest.is_empty() {
            if let Some(after) = rest.strip_prefix("'_") {
                rest = after.strip_prefix(", ").unwrap_or(after);
                continue;
            }
            let word_len = rest
                .find(|c: char| !(c.is_alphanumeric() || c == '_'))
                .unwrap_or(rest.len());
            let (word, after) = rest.split_at(word_len);
            if let Some(after_path) = after.strip_prefix("::") {
                rest = after_path;
                continue;
            }
            f.write_str(word)?;
            let mut chars = after.chars();
            match chars.next() {
                Some(c) => {
                    f.write_str(&after[..c.len_utf8()])?;
                    rest = chars.as_str();
                }
                None => rest = "",
            }
        }
        Ok(())
    }
}

impl fmt::Display for UleError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            UleError::InvalidLength { ty, len, .. } => {
                write!(f, "invalid length {len} for a slice of {ty}")?;
            }
            UleError::ParseError { ty, .. } => write!(f, "bytes do not form a valid {ty}")?,
            UleError::TooDeep { ty, .. } => {
                write!(
                    f,
                    "values of {ty} nest deeper than {MAX_VALIDATION_DEPTH} levels"
                )?;
            }
            UleError::InvalidMap { ty, fault, .. } => {
                write!(f, "bytes do not form a valid {ty}: {fault}")?
            }
        }
        let path = self.path();
        if !path.is_empty() {
            write!(f, " ({path})")?;
        }
        Ok(())
    }
}

// Out of line and only on the way out of a failed check: which value of a
// slice of `T` was refused, found by checking them one at a time.
#[cold]
#[inline(never)]
pub(crate) fn locate_in_slice<T: ULE, C: ?Sized>(bytes: &[u8], error: UleError) -> UleError {
    let size = core::mem::size_of::<T>();
    if size == 0 || matches!(error, UleError::InvalidLength { .. }) {
        return error;
    }
    bytes
        .chunks_exact(size)
        .enumerate()
        .find_map(|(index, value)| {
            T::validate_bytes(value)
                .err()
                .map(|e| e.at_element::<C>(index))
        })
        .unwrap_or(error)
}

/// Validates the unaligned forms of `T`, back to back, naming `T` rather
/// than its form in the error (`u32`, not `RawBytesULE<4>`): a refused
/// value is located as an element of `C`.
#[inline]
pub(crate) fn validate_forms<T: AsULE, C: ?Sized>(bytes: &[u8]) -> Result<(), UleError> {
    T::ULE::validate_bytes(bytes).map_err(|error| forms_error::<T, C>(bytes, error))
}

// Out of line, as `locate_in_slice`.
#[cold]
#[inline(never)]
fn forms_error<T: AsULE, C: ?Sized>(bytes: &[u8], error: UleError) -> UleError {
    if let UleError::InvalidLength { len, .. } = error {
        return UleError::length::<T>(len);
    }
    let located = locate_in_slice::<T::ULE, C>(bytes, error);
    match located.element() {
        Some(at) => UleError::parse::<T>().at_element::<C>(at.index),
        None => located,
    }
}

impl core::error::Error for UleError {}

/// A fixed-size type whose values can be read in place from any byte slice
/// that [`ULE::validate_bytes`] accepts.
///
/// `#[derive(ULE)]` implements it for a packed struct of `ULE` fields, and
/// `#[make_ule]` for the companion it generates; a hand-written
/// implementation must keep the promises below.
///
/// ```
/// use tessom::ule::{CharULE, ULE};
///
/// let chars = CharULE::parse_bytes_to_slice(&[0x41, 0, 0, 0xE9, 0, 0]).unwrap();
/// assert_eq!(chars.len(), 2);
/// assert_eq!(CharULE::slice_as_bytes(chars), [0x41, 0, 0, 0xE9, 0, 0]);
/// // 0xD800 is a surrogate, not a scalar value.
/// assert!(CharULE::parse_bytes_to_slice(&[0x00, 0xD8, 0]).is_err());
/// ```
///
/// # Safety
///
/// An implementation promises all of the following, and the provided methods
/// (and every container of this crate) rely on it:
///
/// 1. `Self` has alignment 1 and is not zero-sized.
/// 2. `Self` has no padding and no uninitialized bytes: every byte of a value
///    is part of its representation.
/// 3. `Self` has no interior mutability.
/// 4. `validate_bytes` returns `Ok` only when the length is a multiple of
///    `size_of::<Self>()` and every `size_of::<Self>()`-byte chunk is the
///    representation of a valid value of `Self`.
/// 5. The provided methods are not overridden.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a ULE type: its bytes can't be read in place",
    label = "not a ULE type",
    note = "the fields of a #[derive(ULE)] struct, and all but the last field of a #[derive(VarULE)] struct, \
            are ULE types: `u8`, `i8`, `bool`, `CharULE`, `RawBytesULE<N>` and the types with #[derive(ULE)] \
            or #[make_ule]",
    note = "an integer, `char` or other `AsULE` type `T` is stored as `<T as AsULE>::ULE`"
)]
pub unsafe trait ULE: Sized + Copy + 'static {
    /// The description of the type's bytes, for
    /// [`Layout`](crate::layout::Layout); unknown (`?`) unless the impl
    /// gives it. The macros give it for the types they generate.
    const LAYOUT: &'static str = crate::__tessom_layout!(@parts Self::__TESSOM_LAYOUT_PARTS);
    /// The fingerprint of [`LAYOUT`](Self::LAYOUT); an impl keeps this
    /// default.
    const FINGERPRINT: u64 = crate::layout::fingerprint(Self::LAYOUT);
    /// The parts of the default `LAYOUT`, which the macros give; not a
    /// stable API. Put together only where the layout is used: a generated
    /// type that nobody asks costs no work when it is built.
    #[doc(hidden)]
    const __TESSOM_LAYOUT_PARTS: &'static [&'static str] = &[crate::layout::UNKNOWN_LAYOUT];

    /// Checks that `bytes` holds zero or more whole, valid values of `Self`.
    ///
    /// # Errors
    ///
    /// When the length is not a multiple of the size, or some value's bytes
    /// are not valid: the error names the type, and what was refused.
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError>;

    /// Validates `bytes` and views them as values of `Self`.
    ///
    /// # Errors
    ///
    /// As [`validate_bytes`](Self::validate_bytes), with the position of
    /// the first value refused.
    #[inline]
    fn parse_bytes_to_slice(bytes: &[u8]) -> Result<&[Self], UleError> {
        Self::validate_bytes(bytes)
            .map_err(|error| locate_in_slice::<Self, [Self]>(bytes, error))?;
        // SAFETY: just validated.
        Ok(unsafe { Self::slice_from_bytes_unchecked(bytes) })
    }

    /// Views `bytes` as values of `Self` without checking them.
    ///
    /// # Safety
    ///
    /// `bytes` must be accepted by [`ULE::validate_bytes`].
    #[must_use]
    #[inline]
    unsafe fn slice_from_bytes_unchecked(bytes: &[u8]) -> &[Self] {
        const { assert!(core::mem::size_of::<Self>() > 0) };
        let len = bytes.len() / core::mem::size_of::<Self>();
        // SAFETY: alignment 1 (contract 1); the bytes are `len` valid values
        // (caller, contract 4), and the view inherits `bytes`' lifetime.
        unsafe { core::slice::from_raw_parts(bytes.as_ptr().cast::<Self>(), len) }
    }

    /// The bytes of a slice of values: `size_of::<Self>()` bytes per value.
    #[must_use]
    #[inline]
    fn slice_as_bytes(slice: &[Self]) -> &[u8] {
        // SAFETY: every byte of a value is initialized (contract 2) and
        // nothing can change them behind the shared borrow (contract 3).
        unsafe {
            core::slice::from_raw_parts(slice.as_ptr().cast::<u8>(), core::mem::size_of_val(slice))
        }
    }
}

/// A type that is stored as a fixed-size unaligned form.
///
/// The conversions are total: every value has a form and every valid form
/// converts back to the value it came from. `#[make_ule]` implements it for
/// the type it annotates.
///
/// | type | form |
/// |---|---|
/// | `u8`, `i8`, `bool` | itself |
/// | `u16`/`i16` … `u128`/`i128` | [`RawBytesULE<N>`], little-endian |
/// | `f32`, `f64` | [`RawBytesULE<N>`], the IEEE 754 bits little-endian, bit for bit |
/// | `char` | [`CharULE`] |
/// | `NonZeroU8`, `NonZeroI8` | itself |
/// | `NonZeroU16`/`NonZeroI16` … `NonZeroU128`/`NonZeroI128` | [`NonZeroULE<N>`] |
/// | `[T; N]`, `N` ≥ 1 | `[T::ULE; N]` |
/// | `Option<T>` | [`OptionULE<T::ULE>`](OptionULE): a tag byte, then the value |
/// | `(A, B)`, `(A, B, C)` | [`Tuple2ULE`], [`Tuple3ULE`]: the forms side by side |
/// | a struct with `#[make_ule]` | its companion: the fields' forms in declaration order, no padding |
/// | an enum with `#[make_ule]` | its companion: one byte, the variant's discriminant |
///
/// ```
/// # #[cfg(feature = "derive")] {
/// use tessom::{make_ule, Tessom};
///
/// #[make_ule(KindULE)]
/// #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
/// #[repr(u8)]
/// enum Kind {
///     City = 4,
///     Town = 9,
/// }
///
/// #[make_ule(SiteULE)]
/// #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
/// struct Site {
///     kind: Kind,
///     id: u16,
/// }
///
/// let sites: Tessom<Site> = [Site { kind: Kind::Town, id: 0x0102 }].into_iter().collect();
/// assert_eq!(sites.as_bytes(), [9, 0x02, 0x01]);
/// # }
/// ```
///
/// What has no fixed-size form, and what to use instead:
///
/// - `usize` and `isize`, whose width depends on the machine: a fixed width
///   (`u32`, `u64`), converted where the value is stored.
/// - `[T; 0]`: a form is never zero-sized. The array implements `AsULE` so
///   that a type can name it, but converting or validating one (directly,
///   or as a field of a `#[make_ule]` struct that is converted) fails to
///   build where the code that does it is compiled to machine code: by
///   `cargo build` and `cargo test`, at the call, while `cargo check`
///   passes (the examples on the array's `AsULE` implementation show
///   both).
/// - Variable-size data (`String`, `&str`, `Vec<T>`, `Box<[T]>`, `Cow`):
///   a field of a `#[make_varule]` struct, or the elements of a
///   [`VarTessom`](crate::VarTessom).
/// - Tuples of four or more: a `#[make_ule]` struct.
///
/// ```
/// use tessom::ule::AsULE;
///
/// let unaligned = 0x0102_0304_u32.to_unaligned();
/// assert_eq!(unaligned.0, [4, 3, 2, 1]);
/// assert_eq!(u32::from_unaligned(unaligned), 0x0102_0304);
/// assert_eq!(char::from_unaligned('é'.to_unaligned()), 'é');
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no fixed-size unaligned form",
    label = "`{Self}` does not implement `AsULE`",
    note = "`AsULE` types are the integers, floats, `bool`, `char`, `NonZero` integers, arrays `[T; N]` \
            (N >= 1), `Option<T>`, pairs and triples of `AsULE` types, and types with #[make_ule]; the fields \
            of a #[make_ule] struct, the sized fields of a #[make_varule] struct and the elements of a \
            `Tessom` must be among them",
    note = "for `usize` or `isize` store a fixed width (`u32`, `u64`); variable-size data (`&'a str`, \
            `String`, `Vec<T>`, `Cow<'a, [u8]>`, `Option<String>`, `Vec<String>`, `TessomMap<'a, K, V>`, \
            ...) is an unsized field of a #[make_varule] struct, written as one of the forms it documents"
)]
pub trait AsULE: Copy {
    /// The unaligned form.
    type ULE: ULE;

    /// The description of the form's bytes as this type reads them: `u32`
    /// for `u32`, where the form `RawBytesULE<4>` says `[u8; 4]`. By default
    /// the form's own (see [`Layout`](crate::layout::Layout)).
    const LAYOUT: &'static str = <Self::ULE as ULE>::LAYOUT;
    /// The fingerprint of [`LAYOUT`](Self::LAYOUT); an impl keeps this
    /// default.
    const FINGERPRINT: u64 = crate::layout::fingerprint(Self::LAYOUT);

    /// Converts a value into its unaligned form.
    fn to_unaligned(self) -> Self::ULE;

    /// Converts an unaligned form back into a value.
    fn from_unaligned(unaligned: Self::ULE) -> Self;
}

/// A dynamically sized type whose values can be read in place from any byte
/// slice that [`VarULE::validate_bytes`] accepts.
///
/// `#[derive(VarULE)]` implements it for a packed struct with an unsized
/// last field, and `#[make_varule]` for the companion it generates. A
/// companion stores the struct's sized fields first, each as its
/// [`AsULE`] form, in declaration order wherever they stand among the
/// others, and then its variable-width fields in declaration order in one
/// tail: a single one as its own bytes, several behind a
/// [`MultiFieldsULE`] index.
///
/// ```
/// # #[cfg(feature = "derive")] {
/// use tessom::make_varule;
/// use tessom::ule::{encode_varule_to_box, VarULE};
///
/// #[make_varule(StopULE)]
/// #[tessom::format(tessom::vecs::Index8)]
/// #[derive(PartialEq, Eq, PartialOrd, Ord)]
/// struct Stop<'a> {
///     name: &'a str,
///     id: u16,
///     code: &'a str,
///     zone: u8,
/// }
///
/// let stop = encode_varule_to_box(&Stop { name: "Quay", id: 0x0102, code: "Q1", zone: 3 });
/// // `id` and `zone`, then the index of the two strings and their bytes.
/// assert_eq!(stop.as_bytes(), b"\x02\x01\x03\x02\x04\x06QuayQ1");
/// # }
/// ```
///
/// ```
/// use tessom::ule::VarULE;
///
/// let text = str::parse_bytes(b"caf\xC3\xA9").unwrap();
/// assert_eq!(text, "café");
/// assert_eq!(text.as_bytes().len(), 5);
/// assert_eq!(&*text.to_boxed(), "café");
/// assert!(<[bool]>::parse_bytes(&[0, 2]).is_err());
/// ```
///
/// # Safety
///
/// An implementation promises all of the following, and the provided methods
/// (and every container of this crate) rely on it:
///
/// 1. Every value of `Self` has alignment 1.
/// 2. A value has no padding and no uninitialized bytes, and no interior
///    mutability.
/// 3. `validate_bytes` returns `Ok` only for bytes that form a valid value.
/// 4. For such bytes, `from_bytes_unchecked` returns a reference to the same
///    memory: the same address, and `size_of_val` equal to `bytes.len()`.
/// 5. The provided methods are not overridden, except
///    [`validate_bytes_at_depth`](VarULE::validate_bytes_at_depth) by a type
///    that holds other `VarULE` values: it accepts only bytes that
///    `validate_bytes` accepts, and at depth 0 all of them.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a VarULE type: its bytes can't be read in place",
    label = "not a VarULE type",
    note = "the last field of a #[derive(VarULE)] struct must be `str`, `[T]` with `T: ULE`, \
            `TessomSlice<T>`, `VarTessomSlice<T>`, or a type with #[derive(VarULE)] or #[make_varule]"
)]
pub unsafe trait VarULE: 'static {
    /// The description of the type's bytes, for
    /// [`Layout`](crate::layout::Layout); unknown (`?`) unless the impl
    /// gives it. The macros give it for the types they generate.
    const LAYOUT: &'static str = crate::__tessom_layout!(@parts Self::__TESSOM_LAYOUT_PARTS);
    /// The fingerprint of [`LAYOUT`](Self::LAYOUT); an impl keeps this
    /// default.
    const FINGERPRINT: u64 = crate::layout::fingerprint(Self::LAYOUT);
    /// The parts of the default `LAYOUT`, which the macros give; not a
    /// stable API. Put together only where the layout is used: a generated
    /// type that nobody asks costs no work when it is built.
    #[doc(hidden)]
    const __TESSOM_LAYOUT_PARTS: &'static [&'static str] = &[crate::layout::UNKNOWN_LAYOUT];

    /// Checks that `bytes` is exactly one valid value of `Self`.
    ///
    /// # Errors
    ///
    /// When they are not: the error names the type refusing them and, for
    /// a container, the element.
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError>;

    /// [`validate_bytes`](Self::validate_bytes) for a value that sits
    /// `depth` levels deep inside the value being validated.
    ///
    /// A container passes `depth` on to the values it holds; a derived type
    /// passes on one more and refuses to be deeper than
    /// [`MAX_VALIDATION_DEPTH`]. Other types keep this default.
    ///
    /// # Errors
    ///
    /// As [`validate_bytes`](Self::validate_bytes), and
    /// [`UleError::TooDeep`] past the limit.
    #[inline]
    fn validate_bytes_at_depth(bytes: &[u8], depth: usize) -> Result<(), UleError> {
        let _ = depth;
        Self::validate_bytes(bytes)
    }

    /// Views `bytes` as a value of `Self` without checking them.
    ///
    /// # Safety
    ///
    /// `bytes` must be accepted by [`VarULE::validate_bytes`].
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self;

    /// Validates `bytes` and views them as a value of `Self`.
    ///
    /// # Errors
    ///
    /// As [`validate_bytes`](Self::validate_bytes).
    #[inline]
    fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        Self::validate_bytes(bytes)?;
        // SAFETY: just validated.
        Ok(unsafe { Self::from_bytes_unchecked(bytes) })
    }

    /// The bytes of this value.
    #[inline]
    fn as_bytes(&self) -> &[u8] {
        // SAFETY: the value's memory is all initialized bytes (contract 2),
        // frozen behind the shared borrow.
        unsafe {
            core::slice::from_raw_parts(
                (self as *const Self).cast::<u8>(),
                core::mem::size_of_val(self),
            )
        }
    }

    /// Copies this value into a new box.
    #[inline]
    fn to_boxed(&self) -> Box<Self> {
        let bytes: Box<[u8]> = self.as_bytes().into();
        // SAFETY: the bytes are those of a valid value of `Self`.
        unsafe { box_from_bytes(bytes) }
    }
}

/// Turns an allocation of bytes into a box of the value they encode.
///
/// # Safety
///
/// `bytes` must be accepted by `T::validate_bytes`.
pub(crate) unsafe fn box_from_bytes<T: VarULE + ?Sized>(bytes: Box<[u8]>) -> Box<T> {
    // A pointer to `T` is its address, followed by the metadata when `T` is
    // unsized.
    const {
        let word = core::mem::size_of::<*mut u8>();
        let size = core::mem::size_of::<*mut T>();
        assert!(size == word || size == 2 * word);
    }
    let raw = Box::into_raw(bytes);
    // SAFETY: `raw` is a live allocation of bytes valid for `T` (caller).
    // The reference only lives for this call.
    let view: *const T = unsafe { T::from_bytes_unchecked(&*raw) };
    // `view` carries `T`'s metadata but was derived from a shared borrow, so
    // it may only read: a box made from it could not free the allocation.
    // The box needs `raw`'s own provenance. With no stable way to attach
    // metadata to a pointer, the address word of `view` is overwritten with
    // `raw`, which by contract 4 holds the same address.
    let mut fat = view.cast_mut();
    let address = core::ptr::addr_of_mut!(fat).cast::<*mut u8>();
    // SAFETY: `fat` is at least one pointer wide (checked above) and starts
    // with its address: the compiler lays a wide pointer out as address, then
    // metadata, which `derive(VarULE)`'s code relies on as well. The debug
    // check would catch a layout that differs.
    unsafe {
        debug_assert_eq!(address.read(), raw.cast::<u8>());
        address.write(raw.cast::<u8>());
    }
    // SAFETY: `fat` now is `raw` with `T`'s metadata: by contract 4 it spans
    // `raw`'s bytes, and by contract 1 it has alignment 1, so the layout
    // `Box<T>` frees with is the one `Box<[u8]>` allocated with. Ownership
    // passes to the new box.
    unsafe { Box::from_raw(fat) }
}

/// Turns a box of a value into the allocation of its bytes.
pub(crate) fn box_into_bytes<T: VarULE + ?Sized>(value: Box<T>) -> Box<[u8]> {
    let len = core::mem::size_of_val(&*value);
    let raw = Box::into_raw(value);
    // SAFETY: the allocation holds `len` initialized bytes with alignment 1
    // (contracts 1 and 2), which is exactly the layout of a `Box<[u8]>` of
    // that length.
    unsafe { Box::from_raw(core::ptr::slice_from_raw_parts_mut(raw.cast::<u8>(), len)) }
}
