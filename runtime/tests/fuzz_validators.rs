//! Arbitrary bytes against the validators of the composite forms and of the
//! map: nothing panics, and whatever is accepted decodes to values that
//! encode back to exactly the same bytes (so no two byte strings stand for
//! one value). Deterministic: the same seed every run. `TESSOM_FUZZ_CASES`
//! raises the number of inputs per type (default 20 000).

use std::num::{NonZeroU16, NonZeroU32};

use tessom::ule::{AsULE, ULE};
use tessom::{TessomMap, VarTessom};

/// xorshift64*: small, seedable, and enough to reach every byte value.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 ^= self.0 >> 12;
        self.0 ^= self.0 << 25;
        self.0 ^= self.0 >> 27;
        self.0.wrapping_mul(0x2545_F491_4F6C_DD1D)
    }

    fn below(&mut self, n: usize) -> usize {
        (self.next() % n as u64) as usize
    }

    /// Mostly the bytes validators care about (0, 1, small), sometimes any.
    fn byte(&mut self) -> u8 {
        match self.below(8) {
            0..=3 => 0,
            4 | 5 => 1,
            6 => self.below(4) as u8,
            _ => self.next() as u8,
        }
    }

    fn bytes(&mut self, max_len: usize) -> Vec<u8> {
        let len = self.below(max_len + 1);
        (0..len).map(|_| self.byte()).collect()
    }

    /// `seed` with a few bytes changed, cut or grown.
    fn mutate(&mut self, seed: &[u8]) -> Vec<u8> {
        let mut out = seed.to_vec();
        for _ in 0..=self.below(3) {
            match self.below(4) {
                0 if !out.is_empty() => out.truncate(self.below(out.len())),
                1 => out.push(self.byte()),
                _ if !out.is_empty() => {
                    let at = self.below(out.len());
                    out[at] = self.byte();
                }
                _ => {}
            }
        }
        out
    }
}

fn cases() -> usize {
    std::env::var("TESSOM_FUZZ_CASES")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(20_000)
}

/// Checks `T`'s form over random inputs; returns how many were accepted.
fn fuzz_form<T: AsULE>(rng: &mut Rng) -> usize {
    let size = std::mem::size_of::<T::ULE>();
    let mut accepted = 0;
    for _ in 0..cases() {
        let bytes = rng.bytes(size * 4);
        let Ok(forms) = T::ULE::parse_bytes_to_slice(&bytes) else {
            continue;
        };
        accepted += 1;
        let again: Vec<T::ULE> = forms
            .iter()
            .map(|f| T::from_unaligned(*f).to_unaligned())
            .collect();
        assert_eq!(
            T::ULE::slice_as_bytes(&again),
            bytes,
            "{}",
            std::any::type_name::<T>()
        );
    }
    accepted
}

#[test]
fn composite_forms_accept_only_their_own_encodings() {
    let mut rng = Rng(0x5EED_0F7E_550A);
    let accepted = [
        fuzz_form::<Option<u16>>(&mut rng),
        fuzz_form::<Option<NonZeroU32>>(&mut rng),
        fuzz_form::<Option<bool>>(&mut rng),
        fuzz_form::<Option<Option<u8>>>(&mut rng),
        fuzz_form::<Option<char>>(&mut rng),
        fuzz_form::<[bool; 3]>(&mut rng),
        fuzz_form::<[Option<u8>; 2]>(&mut rng),
        fuzz_form::<(bool, char)>(&mut rng),
        fuzz_form::<(u8, Option<bool>, NonZeroU16)>(&mut rng),
        fuzz_form::<(f32, [i8; 2])>(&mut rng),
    ];
    // Each type saw valid input, or the test would prove little.
    assert!(accepted.iter().all(|&n| n > 0), "{accepted:?}");
}

/// Checks the map's byte form over mutations of valid maps.
fn fuzz_map<K, V>(rng: &mut Rng, seeds: &[Vec<u8>]) -> usize
where
    K: ?Sized + tessom::maps::TessomMapKV<'static> + Ord + 'static,
    V: ?Sized + tessom::maps::TessomMapKV<'static> + 'static,
{
    let mut accepted = 0;
    for n in 0..cases() {
        let bytes = rng.mutate(&seeds[n % seeds.len()]);
        if let Ok(map) = TessomMap::<K, V>::try_from_bytes_copied(&bytes) {
            accepted += 1;
            assert_eq!(map.to_bytes(), bytes);
            assert_eq!(map.keys().count(), map.values().count());
        }
    }
    accepted
}

#[test]
fn the_map_accepts_only_its_own_byte_forms() {
    let mut rng = Rng(0xC0FF_EE00_1234);
    let names: Vec<Vec<u8>> = [
        &[][..],
        &[("", 0)],
        &[("a", 1), ("b", 2)],
        &[("ab", 1), ("b", 0), ("c", 9)],
    ]
    .iter()
    .map(|pairs| {
        pairs
            .iter()
            .copied()
            .collect::<TessomMap<str, u32>>()
            .to_bytes()
    })
    .collect();
    let ids: Vec<Vec<u8>> = [
        &[(1u16, Some(2u8))][..],
        &[(0, None), (1, Some(0)), (300, None)],
    ]
    .iter()
    .map(|pairs| {
        pairs
            .iter()
            .copied()
            .collect::<TessomMap<u16, Option<u8>>>()
            .to_bytes()
    })
    .collect();
    let nested: Vec<Vec<u8>> = vec![[(1u32, VarTessom::<str>::from(&["x", ""][..]))]
        .into_iter()
        .collect::<TessomMap<u32, tessom::VarTessomSlice<str>>>()
        .to_bytes()];
    let accepted = [
        fuzz_map::<str, u32>(&mut rng, &names),
        fuzz_map::<u16, Option<u8>>(&mut rng, &ids),
        fuzz_map::<u32, tessom::VarTessomSlice<str>>(&mut rng, &nested),
    ];
    assert!(accepted.iter().all(|&n| n > 0), "{accepted:?}");
}
