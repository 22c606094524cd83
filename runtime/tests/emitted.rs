//! The code that `#[make_ule]` and `#[make_varule]` emit, written out by hand
//! token for token, so that this crate is checked against every path,
//! signature and trait bound that generated code relies on.
//!
//! Lints that the compiler does not raise inside macro expansions (stray
//! `;`, unused bindings, clippy style, expectations written for lints other
//! layouts trigger) are turned off for that reason.
#![allow(
    clippy::all,
    unused_mut,
    unused_variables,
    redundant_semicolons,
    unfulfilled_lint_expectations,
    renamed_and_removed_lints,
    non_upper_case_globals
)]

use std::borrow::Cow;
use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use tessom::ule::{AsULE, EncodeAsVarULE, UleError, VarULE, ULE};
use tessom::{Tessom, VarTessom};

// ---------------------------------------------------------------------------
// #[make_ule(PointULE)] #[tessom::derive(Debug, Hash)]
// struct Point { x: u32, y: char, z: bool }

#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
pub struct Point {
    pub x: u32,
    pub y: char,
    pub z: bool,
}
impl tessom::ule::AsULE for Point {
    type ULE = PointULE;
    fn to_unaligned(self) -> Self::ULE {
        PointULE {
            x: <u32 as tessom::ule::AsULE>::to_unaligned(self.x),
            y: <char as tessom::ule::AsULE>::to_unaligned(self.y),
            z: <bool as tessom::ule::AsULE>::to_unaligned(self.z),
        }
    }
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self {
            x: <u32 as tessom::ule::AsULE>::from_unaligned(unaligned.x),
            y: <char as tessom::ule::AsULE>::from_unaligned(unaligned.y),
            z: <bool as tessom::ule::AsULE>::from_unaligned(unaligned.z),
        }
    }
}
#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](tessom::ule::ULE) type for [`Point`]"]
#[allow(missing_docs)]
pub struct PointULE {
    pub x: <u32 as tessom::ule::AsULE>::ULE,
    pub y: <char as tessom::ule::AsULE>::ULE,
    pub z: <bool as tessom::ule::AsULE>::ULE,
}
unsafe impl tessom::ule::ULE for PointULE {
    #[inline]
    fn validate_bytes(bytes_all: &[u8]) -> Result<(), tessom::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<PointULE>();
        #[expect(clippy::modulo_one)]
        if bytes_all.len() % SIZE != 0 {
            return Err(tessom::ule::UleError::length::<Self>(bytes_all.len()));
        }
        #[expect(clippy::indexing_slicing)]
        for bytes_one in bytes_all.chunks_exact(SIZE) {
            const ZERO: usize = 0;
            ;
            const SIZE_0: usize = ::core::mem::size_of::<<u32 as tessom::ule::AsULE>::ULE>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            if let Some(bytes) = bytes_one.get(ZERO..ZERO + SIZE_0) {
                <<u32 as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(tessom::ule::UleError::parse::<Self>());
            }
            ;
            ;
            const SIZE_1: usize = ::core::mem::size_of::<<char as tessom::ule::AsULE>::ULE>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            if let Some(bytes) = bytes_one.get(OFFSET_0..OFFSET_0 + SIZE_1) {
                <<char as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(tessom::ule::UleError::parse::<Self>());
            }
            ;
            ;
            const SIZE_2: usize = ::core::mem::size_of::<<bool as tessom::ule::AsULE>::ULE>();
            const OFFSET_2: usize = OFFSET_1 + SIZE_2;
            if let Some(bytes) = bytes_one.get(OFFSET_1..OFFSET_1 + SIZE_2) {
                <<bool as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(tessom::ule::UleError::parse::<Self>());
            }
            ;
            debug_assert_eq!(OFFSET_2, SIZE);
        }
        Ok(())
    }
}
impl core::cmp::PartialOrd for PointULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}
impl core::cmp::Ord for PointULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Point as tessom::ule::AsULE>::from_unaligned(*self);
        let other = <Point as tessom::ule::AsULE>::from_unaligned(*other);
        <Point as core::cmp::Ord>::cmp(&this, &other)
    }
}
#[expect(clippy::derive_hash_xor_eq)]
impl core::hash::Hash for PointULE {
    fn hash<H>(&self, state: &mut H)
    where
        H: core::hash::Hasher,
    {
        state.write(<PointULE as tessom::ule::ULE>::slice_as_bytes(&[*self]));
    }
}
impl core::fmt::Debug for PointULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Point as tessom::ule::AsULE>::from_unaligned(*self);
        <Point as core::fmt::Debug>::fmt(&this, f)
    }
}
impl<'a> tessom::maps::TessomMapKV<'a> for Point {
    type Container = tessom::Tessom<'a, Point>;
    type Slice = tessom::TessomSlice<Point>;
    type GetType = PointULE;
    type OwnedType = Point;
}

// ---------------------------------------------------------------------------
// #[make_ule(ShadeULE)] #[repr(u8)] enum Shade { Light = 0, Dark = 3 }

#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub enum Shade {
    Light = 0,
    Dark = 3,
}
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[derive(Ord, PartialOrd)]
#[doc = "[`ULE`](tessom::ule::ULE) type for Shade"]
pub struct ShadeULE(u8);
unsafe impl tessom::ule::ULE for ShadeULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), tessom::ule::UleError> {
        for byte in bytes {
            match *byte {
                0u8 | 3u8 => {}
                _ => return Err(tessom::ule::UleError::parse::<Self>())
            }
        }
        Ok(())
    }
}
impl tessom::ule::AsULE for Shade {
    type ULE = ShadeULE;
    fn to_unaligned(self) -> Self::ULE {
        ShadeULE(self as u8)
    }
    fn from_unaligned(other: Self::ULE) -> Self {
        unsafe { ::core::mem::transmute::<u8, Self>(other.0) }
    }
}
impl Shade {
    #[doc = r" Attempt to construct the value from its corresponding integer,"]
    #[doc = r" returning `None` if not possible"]
    pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
        if <ShadeULE as tessom::ule::ULE>::validate_bytes(&[value]).is_ok() {
            Some(tessom::ule::AsULE::from_unaligned(ShadeULE(value)))
        } else {
            None
        }
    }
}
impl<'a> tessom::maps::TessomMapKV<'a> for Shade {
    type Container = tessom::Tessom<'a, Shade>;
    type Slice = tessom::TessomSlice<Shade>;
    type GetType = ShadeULE;
    type OwnedType = Shade;
}

// ---------------------------------------------------------------------------
// #[make_varule(EntryULE)] #[tessom::derive(Debug, Hash, Serialize, Deserialize)]
// struct Entry<'a> {
//     id: u16, name: Cow<'a, str>, flag: bool,
//     points: Tessom<'a, Point>, tags: VarTessom<'a, str>,
// }

#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
pub struct Entry<'a> {
    pub id: u16,
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub name: Cow<'a, str>,
    pub flag: bool,
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub points: Tessom<'a, Point>,
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub tags: VarTessom<'a, str>,
}
#[repr(C, packed)]
#[doc = "[`VarULE`](tessom::ule::VarULE) type for [`Entry`]. See [`Entry`] for documentation."]
#[allow(missing_docs)]
pub struct EntryULE {
    pub id: <u16 as tessom::ule::AsULE>::ULE,
    pub flag: <bool as tessom::ule::AsULE>::ULE,
    unsized_fields: tessom::ule::MultiFieldsULE<3usize, tessom::vecs::Index16>,
}
impl EntryULE {
    #[doc = "Access the VarULE type behind the unsized `name` field"]
    pub fn name<'a>(&'a self) -> &'a str {
        unsafe { self.unsized_fields.get_field::<str>(0usize) }
    }
    #[doc = "Access the VarULE type behind the unsized `points` field"]
    pub fn points<'a>(&'a self) -> &'a tessom::TessomSlice<Point> {
        unsafe { self.unsized_fields.get_field::<tessom::TessomSlice<Point>>(1usize) }
    }
    #[doc = "Access the VarULE type behind the unsized `tags` field"]
    pub fn tags<'a>(&'a self) -> &'a tessom::VarTessomSlice<str> {
        unsafe { self.unsized_fields.get_field::<tessom::VarTessomSlice<str>>(2usize) }
    }
}
unsafe impl<'a> tessom::ule::EncodeAsVarULE<EntryULE> for Entry<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        ::core::mem::size_of::<<u16 as tessom::ule::AsULE>::ULE>()
            + ::core::mem::size_of::<<bool as tessom::ule::AsULE>::ULE>()
            + tessom::ule::MultiFieldsULE::<3usize, tessom::vecs::Index16>::compute_encoded_len_for([
                <str as tessom::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name,),
                <tessom::TessomSlice<Point> as tessom::ule::EncodeAsVarULE<tessom::TessomSlice<Point>>>::encode_var_ule_len(&*self.points,),
                <tessom::VarTessomSlice<str> as tessom::ule::EncodeAsVarULE<tessom::VarTessomSlice<str>>>::encode_var_ule_len(&*self.tags,)
            ])
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u16 as tessom::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[expect(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = tessom::ule::AsULE::to_unaligned(self.id);
        let unaligned_slice = &[unaligned];
        let src = <<u16 as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::slice_as_bytes(unaligned_slice);
        out.copy_from_slice(src);
        ;
        ;
        const SIZE_1: usize = ::core::mem::size_of::<<bool as tessom::ule::AsULE>::ULE>();
        const OFFSET_1: usize = OFFSET_0 + SIZE_1;
        #[expect(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..OFFSET_0 + SIZE_1];
        let unaligned = tessom::ule::AsULE::to_unaligned(self.flag);
        let unaligned_slice = &[unaligned];
        let src = <<bool as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::slice_as_bytes(unaligned_slice);
        out.copy_from_slice(src);
        ;
        #[expect(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_1..];
        let lengths = [
            <str as tessom::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name,),
            <tessom::TessomSlice<Point> as tessom::ule::EncodeAsVarULE<tessom::TessomSlice<Point>>>::encode_var_ule_len(&*self.points,),
            <tessom::VarTessomSlice<str> as tessom::ule::EncodeAsVarULE<tessom::VarTessomSlice<str>>>::encode_var_ule_len(&*self.tags,)
        ];
        let mut multi = tessom::ule::MultiFieldsULE::<3usize, tessom::vecs::Index16>::new_from_lengths_partially_initialized(lengths, out);
        unsafe {
            multi.set_field_at::<str, str>(0usize, &*self.name);
            multi.set_field_at::<tessom::TessomSlice<Point>, tessom::TessomSlice<Point>>(1usize, &*self.points);
            multi.set_field_at::<tessom::VarTessomSlice<str>, tessom::VarTessomSlice<str>>(2usize, &*self.tags);
        }
    }
}
unsafe impl<'a> tessom::ule::EncodeAsVarULE<EntryULE> for &'_ Entry<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        (**self).encode_var_ule_len()
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        (**self).encode_var_ule_write(dst)
    }
}
impl<'a> tessom::__tessom_internal_reexport::TessomFrom<'a, EntryULE> for Entry<'a> {
    fn tessom_from(other: &'a EntryULE) -> Self {
        Self {
            id: <u16 as tessom::ule::AsULE>::from_unaligned(other.id),
            flag: <bool as tessom::ule::AsULE>::from_unaligned(other.flag),
            name: <Cow<'a, str> as tessom::__tessom_internal_reexport::TessomFrom<'a, str>>::tessom_from(&other.name()),
            points: <Tessom<'a, Point> as tessom::__tessom_internal_reexport::TessomFrom<'a, tessom::TessomSlice<Point>>>::tessom_from(&other.points()),
            tags: <VarTessom<'a, str> as tessom::__tessom_internal_reexport::TessomFrom<'a, tessom::VarTessomSlice<str>>>::tessom_from(&other.tags()),
        }
    }
}
impl<'a> From<&'a EntryULE> for Entry<'a> {
    fn from(other: &'a EntryULE) -> Self {
        <Self as tessom::__tessom_internal_reexport::TessomFrom<'a, EntryULE>>::tessom_from(other)
    }
}
const __IMPL_VarULE_FOR_EntryULE_ULE_SIZE: usize = 0
    + ::core::mem::size_of::<<u16 as tessom::ule::AsULE>::ULE>()
    + ::core::mem::size_of::<<bool as tessom::ule::AsULE>::ULE>();
unsafe impl tessom::ule::VarULE for EntryULE {
    #[inline]
    fn validate_bytes(bytes_one: &[u8]) -> Result<(), tessom::ule::UleError> {
        debug_assert_eq!(OFFSET_1, __IMPL_VarULE_FOR_EntryULE_ULE_SIZE);
        let Some(last_field_bytes) = bytes_one.get(OFFSET_1..) else {
            return Err(tessom::ule::UleError::parse::<Self>());
        };
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u16 as tessom::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        if let Some(bytes) = bytes_one.get(ZERO..ZERO + SIZE_0) {
            <<u16 as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(bytes)?;
        } else {
            return Err(tessom::ule::UleError::parse::<Self>());
        }
        ;
        ;
        const SIZE_1: usize = ::core::mem::size_of::<<bool as tessom::ule::AsULE>::ULE>();
        const OFFSET_1: usize = OFFSET_0 + SIZE_1;
        if let Some(bytes) = bytes_one.get(OFFSET_0..OFFSET_0 + SIZE_1) {
            <<bool as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(bytes)?;
        } else {
            return Err(tessom::ule::UleError::parse::<Self>());
        }
        ;
        let multi = tessom::ule::MultiFieldsULE::<3usize, tessom::vecs::Index16>::parse_bytes(last_field_bytes)?;
        unsafe {
            multi.validate_field::<str>(0usize)?;
            multi.validate_field::<tessom::TessomSlice<Point>>(1usize)?;
            multi.validate_field::<tessom::VarTessomSlice<str>>(2usize)?;
        }
        Ok(())
    }
    #[inline]
    #[allow(clippy::transmute_undefined_repr, reason = "This is the only way to do this until ptr metadata stabilizes")]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        #[repr(C)]
        struct FatPtr {
            ptr: usize,
            metadata: usize
        }
        const {
            assert!(::core::mem::size_of::<FatPtr>() == ::core::mem::size_of::<&tessom::ule::MultiFieldsULE<3usize, tessom::vecs::Index16>>());
            assert!(::core::mem::align_of::<FatPtr>() == ::core::mem::align_of::<&tessom::ule::MultiFieldsULE<3usize, tessom::vecs::Index16>>());
        }
        let unsized_bytes = bytes.get_unchecked(__IMPL_VarULE_FOR_EntryULE_ULE_SIZE..);
        let unsized_ref = <tessom::ule::MultiFieldsULE<3usize, tessom::vecs::Index16> as tessom::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
        let FatPtr { metadata, .. } = ::core::mem::transmute::<&tessom::ule::MultiFieldsULE<3usize, tessom::vecs::Index16>, FatPtr>(unsized_ref);
        let entire_struct_as_slice: *const [u8] = ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}
impl core::cmp::PartialOrd for EntryULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}
impl core::cmp::Ord for EntryULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Entry as tessom::__tessom_internal_reexport::TessomFrom<EntryULE>>::tessom_from(self);
        let other = <Entry as tessom::__tessom_internal_reexport::TessomFrom<EntryULE>>::tessom_from(other);
        <Entry as core::cmp::Ord>::cmp(&this, &other)
    }
}
impl core::cmp::PartialEq for EntryULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessom::ule::VarULE>::as_bytes(&self) == <Self as tessom::ule::VarULE>::as_bytes(&other)
    }
}
impl core::cmp::Eq for EntryULE {}
impl<'a> tessom::maps::TessomMapKV<'a> for EntryULE {
    type Container = tessom::VarTessom<'a, EntryULE>;
    type Slice = tessom::VarTessomSlice<EntryULE>;
    type GetType = EntryULE;
    type OwnedType = tessom::__tessom_internal_reexport::boxed::Box<EntryULE>;
}
#[cfg(feature = "serde")]
impl tessom::__tessom_internal_reexport::serde::Serialize for EntryULE {
    fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error>
    where
        S: tessom::__tessom_internal_reexport::serde::Serializer,
    {
        if serializer.is_human_readable() {
            let this = <Entry as tessom::__tessom_internal_reexport::TessomFrom<EntryULE>>::tessom_from(self);
            <Entry as tessom::__tessom_internal_reexport::serde::Serialize>::serialize(&this, serializer)
        } else {
            serializer.serialize_bytes(tessom::ule::VarULE::as_bytes(self))
        }
    }
}
#[cfg(feature = "serde")]
impl<'de> tessom::__tessom_internal_reexport::serde::Deserialize<'de> for tessom::__tessom_internal_reexport::boxed::Box<EntryULE> {
    fn deserialize<D>(deserializer: D) -> Result<Self, D::Error>
    where
        D: tessom::__tessom_internal_reexport::serde::Deserializer<'de>,
    {
        if deserializer.is_human_readable() {
            let this = <Entry as tessom::__tessom_internal_reexport::serde::Deserialize>::deserialize(deserializer)?;
            Ok(tessom::ule::encode_varule_to_box(&this))
        } else {
            let deserialized = <&EntryULE>::deserialize(deserializer)?;
            Ok(tessom::ule::VarULE::to_boxed(deserialized))
        }
    }
}
#[cfg(feature = "serde")]
impl<'a, 'de: 'a> tessom::__tessom_internal_reexport::serde::Deserialize<'de> for &'a EntryULE {
    fn deserialize<D>(deserializer: D) -> Result<Self, D::Error>
    where
        D: tessom::__tessom_internal_reexport::serde::Deserializer<'de>,
    {
        if !deserializer.is_human_readable() {
            let bytes = <&[u8]>::deserialize(deserializer)?;
            <EntryULE as tessom::ule::VarULE>::parse_bytes(bytes).map_err(tessom::__tessom_internal_reexport::serde::de::Error::custom)
        } else {
            Err(tessom::__tessom_internal_reexport::serde::de::Error::custom("&EntryULE can only deserialize in zero-copy ways"))
        }
    }
}
impl core::fmt::Debug for EntryULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Entry as tessom::__tessom_internal_reexport::TessomFrom<EntryULE>>::tessom_from(self);
        <Entry as core::fmt::Debug>::fmt(&this, f)
    }
}
impl tessom::__tessom_internal_reexport::borrow::ToOwned for EntryULE {
    type Owned = tessom::__tessom_internal_reexport::boxed::Box<Self>;
    fn to_owned(&self) -> Self::Owned {
        tessom::ule::encode_varule_to_box(self)
    }
}
#[expect(clippy::derive_hash_xor_eq)]
impl core::hash::Hash for EntryULE {
    fn hash<H>(&self, state: &mut H)
    where
        H: core::hash::Hasher,
    {
        state.write(<EntryULE as tessom::ule::VarULE>::as_bytes(&self));
    }
}

// ---------------------------------------------------------------------------
// #[make_varule(LabelULE)] struct Label<'a>(u8, &'a str);
// One unsized field: the tail is the field's own type, checked by its own
// `VarULE` validation.

#[derive(Debug, PartialEq)]
pub struct Label<'a>(u8, &'a str);
#[repr(C, packed)]
#[doc = "[`VarULE`](tessom::ule::VarULE) type for [`Label`]. See [`Label`] for documentation."]
#[allow(missing_docs)]
pub struct LabelULE(<u8 as tessom::ule::AsULE>::ULE, str);
unsafe impl<'a> tessom::ule::EncodeAsVarULE<LabelULE> for Label<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        ::core::mem::size_of::<<u8 as tessom::ule::AsULE>::ULE>()
            + <str as tessom::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.1,)
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u8 as tessom::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[expect(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = tessom::ule::AsULE::to_unaligned(self.0);
        let unaligned_slice = &[unaligned];
        let src = <<u8 as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::slice_as_bytes(unaligned_slice);
        out.copy_from_slice(src);
        ;
        #[expect(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        <str as tessom::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.1, out)
    }
}
impl<'a> tessom::__tessom_internal_reexport::TessomFrom<'a, LabelULE> for Label<'a> {
    fn tessom_from(other: &'a LabelULE) -> Self {
        Self(
            <u8 as tessom::ule::AsULE>::from_unaligned(other.0),
            <&'a str as tessom::__tessom_internal_reexport::TessomFrom<'a, str>>::tessom_from(&other.1),
        )
    }
}
const __IMPL_VarULE_FOR_LabelULE_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<u8 as tessom::ule::AsULE>::ULE>();
unsafe impl tessom::ule::VarULE for LabelULE {
    #[inline]
    fn validate_bytes(bytes_one: &[u8]) -> Result<(), tessom::ule::UleError> {
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_LabelULE_ULE_SIZE);
        let Some(last_field_bytes) = bytes_one.get(OFFSET_0..) else {
            return Err(tessom::ule::UleError::parse::<Self>());
        };
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u8 as tessom::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        if let Some(bytes) = bytes_one.get(ZERO..ZERO + SIZE_0) {
            <<u8 as tessom::ule::AsULE>::ULE as tessom::ule::ULE>::validate_bytes(bytes)?;
        } else {
            return Err(tessom::ule::UleError::parse::<Self>());
        }
        ;
        <str as tessom::ule::VarULE>::validate_bytes(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    #[allow(clippy::transmute_undefined_repr, reason = "This is the only way to do this until ptr metadata stabilizes")]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        #[repr(C)]
        struct FatPtr {
            ptr: usize,
            metadata: usize
        }
        const {
            assert!(::core::mem::size_of::<FatPtr>() == ::core::mem::size_of::<&str>());
            assert!(::core::mem::align_of::<FatPtr>() == ::core::mem::align_of::<&str>());
        }
        let unsized_bytes = bytes.get_unchecked(__IMPL_VarULE_FOR_LabelULE_ULE_SIZE..);
        let unsized_ref = <str as tessom::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
        let FatPtr { metadata, .. } = ::core::mem::transmute::<&str, FatPtr>(unsized_ref);
        let entire_struct_as_slice: *const [u8] = ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
        &*(entire_struct_as_slice as *const Self)
    }
}

// ---------------------------------------------------------------------------

fn sample(id: u16, name: &str, tags: &[&str]) -> Entry<'static> {
    Entry {
        id,
        name: Cow::Owned(name.to_owned()),
        flag: id % 2 == 1,
        points: (0..id as u32)
            .map(|i| Point { x: i * 1000, y: char::from_u32(0x41 + i).unwrap(), z: i % 3 == 0 })
            .collect(),
        tags: VarTessom::from(tags),
    }
}

fn hash_of<H: Hash + ?Sized>(value: &H) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

#[test]
fn make_ule_struct_round_trips_and_validates_each_field() {
    let points = [
        Point { x: 0, y: '\0', z: false },
        Point { x: 0x0102_0304, y: '\u{10FFFF}', z: true },
    ];
    let stored: Tessom<Point> = points.iter().copied().collect();
    assert_eq!(stored.as_bytes().len(), 2 * 8);
    assert_eq!(&stored.as_bytes()[8..12], &[4, 3, 2, 1]);
    let view = Tessom::<Point>::try_from_bytes(stored.as_bytes()).unwrap();
    assert_eq!(view.to_vec(), points);

    let mut bad_char = stored.as_bytes().to_vec();
    bad_char[4..7].copy_from_slice(&[0x00, 0xD8, 0x00]); // a surrogate
    assert_eq!(PointULE::validate_bytes(&bad_char), Err(UleError::parse::<tessom::ule::CharULE>()));
    let mut bad_bool = stored.as_bytes().to_vec();
    bad_bool[15] = 2;
    assert_eq!(PointULE::validate_bytes(&bad_bool), Err(UleError::parse::<bool>()));
    assert_eq!(PointULE::validate_bytes(&bad_bool[..9]), Err(UleError::length::<PointULE>(9)));

    let (a, b) = (points[0].to_unaligned(), points[1].to_unaligned());
    assert!(a < b);
    assert_eq!(format!("{b:?}"), format!("{:?}", points[1]));
    assert_ne!(hash_of(&a), hash_of(&b));
}

#[test]
fn make_ule_enum_accepts_only_its_discriminants() {
    let accepted: Vec<u8> = (0..=255u8).filter(|&b| ShadeULE::validate_bytes(&[b]).is_ok()).collect();
    assert_eq!(accepted, [0, 3]);
    assert_eq!(Shade::new_from_u8(3), Some(Shade::Dark));
    assert_eq!(Shade::new_from_u8(1), None);
    let stored: Tessom<Shade> = [Shade::Dark, Shade::Light].into_iter().collect();
    assert_eq!(stored.as_bytes(), &[3, 0]);
    assert!(Tessom::<Shade>::try_from_bytes(&[0, 2]).is_err());
}

#[test]
fn make_varule_with_several_unsized_fields_round_trips() {
    for entry in [sample(0, "", &[]), sample(3, "crème", &["a", "", "bc"]), sample(1, "x", &[""])] {
        let boxed: Box<EntryULE> = tessom::ule::encode_varule_to_box(&entry);
        assert_eq!(boxed.as_bytes().len(), entry.encode_var_ule_len());
        let view = EntryULE::parse_bytes(boxed.as_bytes()).unwrap();
        assert_eq!(view.name(), &*entry.name);
        assert_eq!(view.points(), &*entry.points);
        assert_eq!(view.tags(), &*entry.tags);
        let back = Entry::from(view);
        assert_eq!(back, entry);
        // Borrowed back out of the bytes, not copied.
        assert!(matches!(back.name, Cow::Borrowed(_)));
        assert!(back.points.is_borrowed() && back.tags.is_borrowed());
        assert_eq!(format!("{view:?}"), format!("{entry:?}"));
        let owned: Box<EntryULE> = view.to_owned();
        assert_eq!(&*owned, view);
        assert_eq!(hash_of(&*owned), hash_of(view));
    }
}

#[test]
fn make_varule_layout_is_sized_fields_then_multi_field_index() {
    let entry = sample(1, "hi", &["t"]);
    let boxed: Box<EntryULE> = tessom::ule::encode_varule_to_box(&&entry);
    #[rustfmt::skip]
    let expected: &[u8] = &[
        1, 0,                  // id
        1,                     // flag
        3, 0,                  // three fields
        2, 0, 10, 0, 15, 0,    // their ends
        b'h', b'i',            // name
        0, 0, 0, 0, b'A', 0, 0, 1, // points: one Point
        1, 0, 1, 0, b't',      // tags: one string
    ];
    assert_eq!(boxed.as_bytes(), expected);
}

#[test]
fn make_varule_validation_rejects_bad_fields() {
    let entry = sample(2, "ok", &["x"]);
    let bytes = tessom::ule::encode_varule_to_box::<_, EntryULE>(&entry).as_bytes().to_vec();
    let cases: &[(&str, Vec<u8>)] = &[
        ("shorter than the sized fields", bytes[..2].to_vec()),
        ("bad bool", { let mut b = bytes.clone(); b[2] = 7; b }),
        ("no field index", bytes[..3].to_vec()),
        ("bad utf-8 in name", { let mut b = bytes.clone(); b[11] = 0xFF; b }),
        ("truncated tail", bytes[..bytes.len() - 1].to_vec()),
    ];
    for (what, case) in cases {
        assert!(EntryULE::parse_bytes(case).is_err(), "{what}");
    }
}

#[test]
fn make_varule_values_order_like_the_annotated_type_and_nest_in_containers() {
    let entries = [sample(2, "b", &[]), sample(1, "a", &["z"]), sample(1, "a", &[])];
    let stored: VarTessom<EntryULE> = VarTessom::from(&entries[..]);
    let mut sorted: Vec<&EntryULE> = stored.iter().collect();
    sorted.sort();
    let ids: Vec<(u16, &str, usize)> = sorted.iter().map(|e| (Entry::from(*e).id, e.name(), e.tags().len())).collect();
    assert_eq!(ids, [(1, "a", 0), (1, "a", 1), (2, "b", 0)]);
    let view = VarTessom::<EntryULE>::try_from_bytes(stored.as_bytes()).unwrap();
    assert_eq!(view, stored);
}

#[test]
fn make_varule_with_one_unsized_field_uses_the_fields_own_validation() {
    let label = Label(9, "név");
    let boxed: Box<LabelULE> = tessom::ule::encode_varule_to_box(&label);
    assert_eq!(boxed.as_bytes(), b"\x09n\xc3\xa9v");
    let view = LabelULE::parse_bytes(boxed.as_bytes()).unwrap();
    assert_eq!(<Label as tessom::__tessom_internal_reexport::TessomFrom<LabelULE>>::tessom_from(view), label);
    assert!(matches!(LabelULE::parse_bytes(b"\x09\xff"), Err(e) if e == UleError::parse::<str>()));
    assert!(LabelULE::parse_bytes(b"").is_err());
    assert!(LabelULE::parse_bytes(b"\x01").is_ok());
}

#[cfg(feature = "serde")]
#[test]
fn make_varule_serde_pieces_work_with_both_kinds_of_format() {
    let entry = sample(2, "name", &["t1", "t2"]);
    let boxed: Box<EntryULE> = tessom::ule::encode_varule_to_box(&entry);

    let json = serde_json::to_string(&*boxed).unwrap();
    assert_eq!(json, serde_json::to_string(&entry).unwrap());
    let from_json: Box<EntryULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(from_json, boxed);
    let err = serde_json::from_str::<&EntryULE>(&json).unwrap_err();
    assert!(err.to_string().contains("&EntryULE can only deserialize in zero-copy ways"));

    let bin = bincode::serialize(&*boxed).unwrap();
    let borrowed: &EntryULE = bincode::deserialize(&bin).unwrap();
    assert_eq!(borrowed, &*boxed);
    let from_bin: Box<EntryULE> = bincode::deserialize(&bin).unwrap();
    assert_eq!(from_bin, boxed);
    let mut corrupt = bin.clone();
    *corrupt.last_mut().unwrap() = 0xFF;
    assert!(bincode::deserialize::<&EntryULE>(&corrupt).is_err());
}
