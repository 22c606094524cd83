//! Serialization of the containers.
//!
//! Human-readable formats see the values (a sequence, a map for a
//! [`TessomMap`], or the single value of a [`VarTessomCow`]); other formats
//! see the encoded bytes as one byte string, which deserialization validates
//! and borrows when the format lends its input.

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;

use serde::de::{self, Deserialize, Deserializer, SeqAccess, Visitor};
use serde::ser::{Serialize, Serializer};

use crate::maps::{MapCollect, MapSlice, MapSlot, TessomMapKV};
use crate::ule::{box_from_bytes, AsULE, VarULE, ULE};
use crate::vecs::VarTessomFormat;
use crate::{
    Tessom, TessomMap, TessomMapSlice, TessomSlice, VarTessom, VarTessomCow, VarTessomSlice,
};

/// Bytes handed over by a deserializer: borrowed from its input, or copied.
enum Bytes<'de> {
    Borrowed(&'de [u8]),
    Owned(Vec<u8>),
}

struct BytesVisitor;

impl<'de> Visitor<'de> for BytesVisitor {
    type Value = Bytes<'de>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a byte string")
    }

    fn visit_borrowed_bytes<E: de::Error>(self, v: &'de [u8]) -> Result<Self::Value, E> {
        Ok(Bytes::Borrowed(v))
    }

    fn visit_bytes<E: de::Error>(self, v: &[u8]) -> Result<Self::Value, E> {
        Ok(Bytes::Owned(v.to_vec()))
    }

    fn visit_byte_buf<E: de::Error>(self, v: Vec<u8>) -> Result<Self::Value, E> {
        Ok(Bytes::Owned(v))
    }

    // Formats without a byte-string type send a sequence of numbers.
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Self::Value, A::Error> {
        let mut bytes = Vec::with_capacity(seq.size_hint().unwrap_or(0).min(4096));
        while let Some(byte) = seq.next_element::<u8>()? {
            bytes.push(byte);
        }
        Ok(Bytes::Owned(bytes))
    }
}

fn deserialize_bytes<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Bytes<'de>, D::Error> {
    deserializer.deserialize_bytes(BytesVisitor)
}

/// The binary form of a boxed `T`: its bytes, borrowed or owned alike, and
/// validated; owned bytes are kept, not copied. For the `Deserialize` impls
/// that `#[make_varule]` emits.
#[doc(hidden)]
pub fn deserialize_boxed_bytes<'de, T, D>(deserializer: D) -> Result<Box<T>, D::Error>
where
    T: VarULE + ?Sized,
    D: Deserializer<'de>,
{
    match deserialize_bytes(deserializer)? {
        Bytes::Borrowed(bytes) => Ok(T::parse_bytes(bytes).map_err(de::Error::custom)?.to_boxed()),
        Bytes::Owned(bytes) => {
            let bytes = validated::<T, D::Error>(bytes)?;
            // SAFETY: just validated.
            Ok(unsafe { box_from_bytes(bytes) })
        }
    }
}

/// Validates owned bytes for `S`, keeping them.
fn validated<S: VarULE + ?Sized, E: de::Error>(bytes: Vec<u8>) -> Result<Box<[u8]>, E> {
    S::validate_bytes(&bytes).map_err(E::custom)?;
    Ok(bytes.into_boxed_slice())
}

impl<T: AsULE + Serialize> Serialize for TessomSlice<T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            serializer.collect_seq(self.iter())
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<T: AsULE + Serialize> Serialize for Tessom<'_, T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        self.as_slice().serialize(serializer)
    }
}

impl<'de: 'a, 'a, T: AsULE + Deserialize<'de>> Deserialize<'de> for Tessom<'a, T> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            return Ok(Vec::<T>::deserialize(deserializer)?.into());
        }
        match deserialize_bytes(deserializer)? {
            Bytes::Borrowed(bytes) => Tessom::try_from_bytes(bytes).map_err(de::Error::custom),
            Bytes::Owned(bytes) => {
                let values = T::ULE::parse_bytes_to_slice(&bytes).map_err(de::Error::custom)?;
                Ok(Tessom::from_ule_vec(values.to_vec()))
            }
        }
    }
}

impl<'de, T: AsULE + Deserialize<'de> + 'static> Deserialize<'de> for Box<TessomSlice<T>> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        Ok(Tessom::<T>::deserialize(deserializer)?.to_boxed())
    }
}

impl<T, F> Serialize for VarTessomSlice<T, F>
where
    T: VarULE + ?Sized + Serialize,
    F: VarTessomFormat,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            serializer.collect_seq(self.iter())
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<T, F> Serialize for VarTessom<'_, T, F>
where
    T: VarULE + ?Sized + Serialize,
    F: VarTessomFormat,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        self.as_slice().serialize(serializer)
    }
}

impl<'de: 'a, 'a, T, F> Deserialize<'de> for VarTessom<'a, T, F>
where
    T: VarULE + ?Sized,
    Box<T>: Deserialize<'de>,
    F: VarTessomFormat,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            // The values are checked by their own deserializers; encoding
            // them can still overflow the index format, which must not panic
            // on untrusted input.
            let values = Vec::<Box<T>>::deserialize(deserializer)?;
            return VarTessom::try_from_slice(&values).map_err(de::Error::custom);
        }
        match deserialize_bytes(deserializer)? {
            Bytes::Borrowed(bytes) => VarTessom::try_from_bytes(bytes).map_err(de::Error::custom),
            Bytes::Owned(bytes) => {
                let bytes = validated::<VarTessomSlice<T, F>, D::Error>(bytes)?;
                // SAFETY: just validated.
                Ok(unsafe { VarTessom::from_owned_bytes_unchecked(bytes) })
            }
        }
    }
}

impl<'de, T, F> Deserialize<'de> for Box<VarTessomSlice<T, F>>
where
    T: VarULE + ?Sized,
    Box<T>: Deserialize<'de>,
    F: VarTessomFormat,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        Ok(VarTessom::<T, F>::deserialize(deserializer)?.to_boxed())
    }
}

impl<X: VarULE + ?Sized + Serialize> Serialize for VarTessomCow<'_, X> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            (**self).serialize(serializer)
        } else {
            serializer.serialize_bytes((**self).as_bytes())
        }
    }
}

impl<'de: 'a, 'a, X> Deserialize<'de> for VarTessomCow<'a, X>
where
    X: VarULE + ?Sized,
    Box<X>: Deserialize<'de>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            return Ok(VarTessomCow::new_owned(Box::<X>::deserialize(
                deserializer,
            )?));
        }
        match deserialize_bytes(deserializer)? {
            Bytes::Borrowed(bytes) => {
                VarTessomCow::try_from_bytes(bytes).map_err(de::Error::custom)
            }
            Bytes::Owned(bytes) => {
                let bytes = validated::<X, D::Error>(bytes)?;
                // SAFETY: just validated.
                Ok(unsafe { VarTessomCow::from_owned_bytes_unchecked(bytes) })
            }
        }
    }
}

/// An entry's key or value, serialized as its decoded type.
struct MapPart<'v, S: MapSlice + ?Sized>(&'v S::Get, PhantomData<fn() -> *const S>);

impl<S: MapSlice + ?Sized> Serialize for MapPart<'_, S>
where
    S::Elem: Serialize,
{
    fn serialize<Ser: Serializer>(&self, serializer: Ser) -> Result<Ser::Ok, Ser::Error> {
        S::kv_serialize(self.0, serializer)
    }
}

impl<K, V, F> Serialize for TessomMapSlice<K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'static> + Ord + Serialize + 'static,
    V: ?Sized + TessomMapKV<'static> + Serialize + 'static,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            serializer.collect_map(self.iter().map(|(key, value)| {
                (
                    MapPart::<MapSlot<K, F>>(key, PhantomData),
                    MapPart::<MapSlot<V, F>>(value, PhantomData),
                )
            }))
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<K, V, F> Serialize for TessomMap<'_, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'static> + Ord + Serialize + 'static,
    V: ?Sized + TessomMapKV<'static> + Serialize + 'static,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        self.as_slice().serialize(serializer)
    }
}

struct EntriesVisitor<KO, VO>(PhantomData<(KO, VO)>);

impl<'de, KO: Deserialize<'de>, VO: Deserialize<'de>> Visitor<'de> for EntriesVisitor<KO, VO> {
    type Value = Vec<(KO, VO)>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a map")
    }

    fn visit_map<A: de::MapAccess<'de>>(self, mut map: A) -> Result<Self::Value, A::Error> {
        let mut entries = Vec::with_capacity(map.size_hint().unwrap_or(0).min(4096));
        while let Some(entry) = map.next_entry()? {
            entries.push(entry);
        }
        Ok(entries)
    }
}

impl<'de: 'a, 'a, K, V, F> Deserialize<'de> for TessomMap<'a, K, V, F>
where
    F: VarTessomFormat,
    K: ?Sized + TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + TessomMapKV<'static> + 'static,
    K::OwnedType: Deserialize<'de>,
    V::OwnedType: Deserialize<'de>,
    MapSlot<K, F>: MapCollect<K::OwnedType>,
    MapSlot<V, F>: MapCollect<V::OwnedType>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            // A repeated key keeps its last value, as `BTreeMap` does.
            let entries = deserializer.deserialize_map(EntriesVisitor(PhantomData))?;
            return TessomMap::try_from_iter(entries).map_err(de::Error::custom);
        }
        match deserialize_bytes(deserializer)? {
            Bytes::Borrowed(bytes) => TessomMap::try_from_bytes(bytes).map_err(de::Error::custom),
            Bytes::Owned(bytes) => {
                TessomMap::try_from_owned_bytes(bytes.into_boxed_slice()).map_err(de::Error::custom)
            }
        }
    }
}
