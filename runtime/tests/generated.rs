//! Arbitrary and mutated byte strings fed to every validating constructor:
//! none may panic, and whatever is accepted must re-encode to the same bytes
//! (every value has exactly one encoding).

use tessom::ule::{encode_varule_to_box, AsULE, MultiFieldsULE, OptionVarULE, VarULE};
use tessom::vecs::{Index16, Index32, Index8, VarTessomFormat};
use tessom::{Tessom, TessomMap, TessomSlice, VarTessom, VarTessomCow, VarTessomSlice};

const ROUNDS: usize = 4000;

/// splitmix64: small, deterministic, good enough to spread inputs.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9E37_79B9_7F4A_7C15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xBF58_476D_1CE4_E5B9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94D0_49BB_1331_11EB);
        z ^ (z >> 31)
    }

    fn below(&mut self, n: usize) -> usize {
        (self.next() % n as u64) as usize
    }

    fn string(&mut self) -> String {
        const PIECES: &[&str] = &["", "a", "zz", "é", "中", "🦀", "\0"];
        (0..self.below(4))
            .map(|_| PIECES[self.below(PIECES.len())])
            .collect()
    }

    fn strings(&mut self) -> Vec<String> {
        (0..self.below(5)).map(|_| self.string()).collect()
    }

    /// Random bytes, or a valid encoding damaged a little (more likely to get
    /// past the first checks and reach the deeper ones).
    fn input(&mut self, valid: impl FnOnce(&mut Self) -> Vec<u8>) -> Vec<u8> {
        if self.below(4) == 0 {
            return (0..self.below(24)).map(|_| self.next() as u8).collect();
        }
        let mut bytes = valid(self);
        for _ in 0..self.below(3) {
            match self.below(4) {
                0 if !bytes.is_empty() => {
                    let i = self.below(bytes.len());
                    bytes[i] = self.next() as u8;
                }
                1 => bytes.truncate(self.below(bytes.len() + 1)),
                2 => bytes.push(self.next() as u8),
                _ => {}
            }
        }
        bytes
    }
}

/// Runs `check` on generated inputs and makes sure enough were accepted for
/// the round-trip half of the check to mean something.
fn fuzz(seed: u64, valid: impl Fn(&mut Rng) -> Vec<u8>, check: impl Fn(&[u8]) -> bool) {
    let mut rng = Rng(seed);
    let accepted = (0..ROUNDS).filter(|_| check(&rng.input(&valid))).count();
    assert!(
        accepted > ROUNDS / 10,
        "only {accepted} of {ROUNDS} inputs accepted"
    );
}

#[test]
fn fixed_width_sequences() {
    fuzz(
        1,
        |rng| {
            (0..rng.below(6))
                .map(|_| rng.next() as u16)
                .collect::<Tessom<u16>>()
                .as_bytes()
                .to_vec()
        },
        |bytes| match Tessom::<u16>::try_from_bytes(bytes) {
            Ok(view) => {
                assert_eq!(Tessom::from(view.to_vec()).as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
    fuzz(
        2,
        |rng| {
            (0..rng.below(6))
                .map(|_| rng.string().chars().next().unwrap_or('x'))
                .collect::<Tessom<char>>()
                .as_bytes()
                .to_vec()
        },
        |bytes| match Tessom::<char>::try_from_bytes(bytes) {
            Ok(view) => {
                assert_eq!(Tessom::from(view.to_vec()).as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
}

fn strings_in<F: VarTessomFormat>(seed: u64) {
    fuzz(
        seed,
        |rng| {
            VarTessom::<str, F>::from(&rng.strings())
                .as_bytes()
                .to_vec()
        },
        |bytes| match VarTessom::<str, F>::try_from_bytes(bytes) {
            Ok(view) => {
                let values: Vec<&str> = view.iter().collect();
                assert_eq!(values.len(), view.len());
                assert_eq!(VarTessom::<str, F>::from(&values).as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
}

#[test]
fn variable_width_sequences_in_every_format() {
    strings_in::<Index8>(3);
    strings_in::<Index16>(4);
    strings_in::<Index32>(5);
}

/// Random edits of sequences borrowed from validated bytes, against a
/// `Vec` of the same values; after each, the sequence's bytes are those of
/// its values encoded afresh, and a random range of it reads as the same
/// range of the `Vec`, from both ends and in steps.
fn edits_in<F: VarTessomFormat>(seed: u64) {
    let mut rng = Rng(seed);
    for _ in 0..ROUNDS / 4 {
        let start = VarTessom::<str, F>::from(&rng.strings());
        let mut ours = VarTessom::<str, F>::try_from_bytes(start.as_bytes()).unwrap();
        let mut std: Vec<String> = ours.iter().map(String::from).collect();
        for _ in 0..rng.below(6) {
            let (len, value) = (std.len(), rng.string());
            match rng.below(8) {
                0 => {
                    ours.push(value.as_str());
                    std.push(value);
                }
                1 => {
                    let at = rng.below(len + 1);
                    ours.insert(at, value.as_str());
                    std.insert(at, value);
                }
                2 if len > 0 => {
                    let at = rng.below(len);
                    ours.remove(at);
                    std.remove(at);
                }
                3 if len > 0 => {
                    let at = rng.below(len);
                    ours.set(at, value.as_str());
                    std[at] = value;
                }
                4 => {
                    let n = rng.below(len + 2);
                    ours.truncate(n);
                    std.truncate(n);
                }
                5 => {
                    let more = rng.strings();
                    ours.extend(more.iter().map(String::as_str));
                    std.extend(more);
                }
                6 => {
                    let n = rng.below(3);
                    ours.retain(|v| v.len() != n);
                    std.retain(|v| v.len() != n);
                }
                _ => {}
            }
            assert_eq!(ours, std);
            assert_eq!(ours.as_bytes(), VarTessom::<str, F>::from(&std).as_bytes());
        }
        let (a, b) = (rng.below(std.len() + 1), rng.below(std.len() + 1));
        let (a, b) = (a.min(b), a.max(b));
        let (view, expected) = (ours.get(a..b).unwrap(), &std[a..b]);
        assert_eq!(view, expected);
        let (n, m) = (rng.below(4), rng.below(4));
        let (mut ours, mut theirs) = (view.iter(), expected.iter().map(String::as_str));
        assert_eq!(
            (ours.nth(n), ours.nth_back(m)),
            (theirs.nth(n), theirs.nth_back(m))
        );
        assert_eq!(ours.len(), theirs.len());
        assert!(ours.eq(theirs));
    }
}

#[test]
fn edits_and_views_agree_with_vec_in_every_format() {
    edits_in::<Index8>(11);
    edits_in::<Index16>(12);
    edits_in::<Index32>(13);
}

fn maps_in<F: VarTessomFormat>(seed: u64) {
    use std::collections::BTreeMap;
    use std::ops::Bound;
    let mut rng = Rng(seed);
    for _ in 0..ROUNDS / 4 {
        let pairs: Vec<(String, String)> = (0..rng.below(6))
            .map(|_| (rng.string(), rng.string()))
            .collect();
        let start: TessomMap<str, str, F> = pairs
            .iter()
            .map(|(k, v)| (k.as_str(), v.as_str()))
            .collect();
        let mut ours = TessomMap::<str, str, F>::try_from_bytes(start.as_bytes()).unwrap();
        let mut std: BTreeMap<String, String> = pairs.into_iter().collect();
        for _ in 0..rng.below(6) {
            let (key, value) = (rng.string(), rng.string());
            match rng.below(5) {
                0 | 1 => {
                    let old = ours.insert(key.as_str(), value.as_str());
                    assert_eq!(old.as_deref(), std.insert(key, value).as_deref());
                }
                2 => assert_eq!(ours.remove(&key).as_deref(), std.remove(&key).as_deref()),
                3 => {
                    let more: Vec<(String, String)> = (0..rng.below(4))
                        .map(|_| (rng.string(), rng.string()))
                        .collect();
                    ours.extend(more.iter().map(|(k, v)| (k.as_str(), v.as_str())));
                    std.extend(more);
                }
                _ => {
                    assert_eq!(ours.get(&key), std.get(&key).map(String::as_str));
                    assert_eq!(
                        ours.get_key_value(&key),
                        std.get_key_value(&key)
                            .map(|(k, v)| (k.as_str(), v.as_str()))
                    );
                }
            }
            assert!(ours
                .iter()
                .eq(std.iter().map(|(k, v)| (k.as_str(), v.as_str()))));
            let rebuilt: TessomMap<str, str, F> =
                std.iter().map(|(k, v)| (k.as_str(), v.as_str())).collect();
            assert_eq!(ours.as_bytes(), rebuilt.as_bytes());
        }
        let (a, b) = (rng.string(), rng.string());
        let (a, b) = (a.clone().min(b.clone()), a.max(b));
        let bounds = (Bound::Included(a.as_str()), Bound::Excluded(b.as_str()));
        if a != b {
            let (mut range, mut expected) = (ours.range(bounds), std.range::<str, _>(bounds));
            let (n, m) = (rng.below(3), rng.below(3));
            fn pair<'s>((k, v): (&'s String, &'s String)) -> (&'s str, &'s str) {
                (k, v)
            }
            assert_eq!(
                (range.nth(n), range.nth_back(m)),
                (expected.nth(n).map(pair), expected.nth_back(m).map(pair))
            );
            assert_eq!(range.len(), expected.clone().count());
            assert!(range.eq(expected.map(pair)));
        }
        assert_eq!(
            ours.first_key_value(),
            std.first_key_value().map(|(k, v)| (k.as_str(), v.as_str()))
        );
        assert_eq!(
            ours.last_key_value(),
            std.last_key_value().map(|(k, v)| (k.as_str(), v.as_str()))
        );
    }
    // Damaged byte forms: refused, or a map that writes the same bytes.
    fuzz(
        seed + 1,
        |rng| {
            let pairs: Vec<(String, u32)> = (0..rng.below(4))
                .map(|_| (rng.string(), rng.next() as u32))
                .collect();
            pairs
                .iter()
                .map(|(k, v)| (k.as_str(), *v))
                .collect::<TessomMap<str, u32, F>>()
                .to_bytes()
        },
        |bytes| match TessomMap::<str, u32, F>::try_from_bytes(bytes) {
            Ok(map) => {
                let again: TessomMap<str, u32, F> = map
                    .iter()
                    .map(|(k, v)| (k, u32::from_unaligned(*v)))
                    .collect();
                assert_eq!(again.as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
}

#[test]
fn maps_agree_with_btree_map_in_every_format() {
    maps_in::<Index8>(21);
    maps_in::<Index16>(22);
    maps_in::<Index32>(23);
}

#[test]
fn nested_variable_width_sequences() {
    type Inner = VarTessomSlice<str, Index8>;
    fuzz(
        6,
        |rng| {
            let outer: Vec<VarTessom<str, Index8>> = (0..rng.below(4))
                .map(|_| VarTessom::from(&rng.strings()))
                .collect();
            VarTessom::<Inner, Index8>::from(&outer).as_bytes().to_vec()
        },
        |bytes| match VarTessom::<Inner, Index8>::try_from_bytes(bytes) {
            Ok(view) => {
                let values: Vec<Vec<&str>> =
                    view.iter().map(|inner| inner.iter().collect()).collect();
                let slices: Vec<&[&str]> = values.iter().map(Vec::as_slice).collect();
                assert_eq!(VarTessom::<Inner, Index8>::from(&slices).as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
}

#[test]
fn single_values() {
    fuzz(
        7,
        |rng| rng.string().into_bytes(),
        |bytes| match VarTessomCow::<str>::try_from_bytes(bytes) {
            Ok(value) => {
                assert_eq!(value.as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
}

/// Optional values: alone, around a list and inside one. What is accepted
/// is what encoding its value gives.
#[test]
fn optional_values() {
    fn maybe(rng: &mut Rng) -> Option<String> {
        (rng.below(3) > 0).then(|| rng.string())
    }
    fuzz(
        9,
        |rng| encode_varule_to_box::<_, OptionVarULE<str>>(&maybe(rng)).as_bytes().to_vec(),
        |bytes| match OptionVarULE::<str>::parse_bytes(bytes) {
            Ok(value) => {
                let again = encode_varule_to_box::<_, OptionVarULE<str>>(&value.get());
                assert_eq!(again.as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
    type Names = VarTessomSlice<str, Index8>;
    fuzz(
        10,
        |rng| {
            let names = (rng.below(3) > 0).then(|| rng.strings());
            encode_varule_to_box::<_, OptionVarULE<Names>>(&names).as_bytes().to_vec()
        },
        |bytes| match OptionVarULE::<Names>::parse_bytes(bytes) {
            Ok(value) => {
                let names: Option<Vec<&str>> = value.get().map(|n| n.iter().collect());
                let again = encode_varule_to_box::<_, OptionVarULE<Names>>(&names);
                assert_eq!(again.as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
    type Maybes = VarTessomSlice<OptionVarULE<str>, Index8>;
    fuzz(
        11,
        |rng| {
            let values: Vec<Option<String>> = (0..rng.below(4)).map(|_| maybe(rng)).collect();
            encode_varule_to_box::<_, Maybes>(&values[..]).as_bytes().to_vec()
        },
        |bytes| match Maybes::parse_bytes(bytes) {
            Ok(list) => {
                let values: Vec<Option<&str>> = list.iter().map(OptionVarULE::get).collect();
                assert_eq!(encode_varule_to_box::<_, Maybes>(&values[..]).as_bytes(), bytes);
                true
            }
            Err(_) => false,
        },
    );
}

#[test]
fn multi_fields() {
    type Multi = MultiFieldsULE<2, Index16>;
    fn encode(name: &str, numbers: &[u16]) -> Vec<u8> {
        let lengths = [name.len(), numbers.len() * 2];
        let mut out = vec![0; Multi::compute_encoded_len_for(lengths)];
        let multi = Multi::new_from_lengths_partially_initialized(lengths, &mut out);
        // SAFETY: both indices are below 2 and each value has the length given.
        unsafe {
            multi.set_field_at::<str, str>(0, name);
            multi.set_field_at::<TessomSlice<u16>, [u16]>(1, numbers);
        }
        out
    }
    fuzz(
        8,
        |rng| {
            let numbers: Vec<u16> = (0..rng.below(3)).map(|_| rng.next() as u16).collect();
            encode(&rng.string(), &numbers)
        },
        |bytes| {
            let Ok(multi) = Multi::parse_bytes(bytes) else {
                return false;
            };
            // SAFETY: indices below 2; each field is read only once validated.
            unsafe {
                if multi.validate_field::<str>(0).is_err()
                    || multi.validate_field::<TessomSlice<u16>>(1).is_err()
                {
                    return false;
                }
                let name = multi.get_field::<str>(0);
                let numbers = multi.get_field::<TessomSlice<u16>>(1).to_vec();
                assert_eq!(encode(name, &numbers), bytes);
            }
            assert_eq!(multi.as_bytes(), bytes);
            true
        },
    );
}

/// The layout read the plain way, as the reference for the validators: the
/// values of a `VarTessomSlice<str>` with index entries of `width` bytes if
/// `bytes` is one.
fn strings_by_the_layout(bytes: &[u8], width: usize) -> Option<Vec<&str>> {
    if bytes.is_empty() {
        return Some(Vec::new());
    }
    let entry = |at: &[u8]| {
        let mut le = [0; 8];
        le[..width].copy_from_slice(&at[..width]);
        usize::try_from(u64::from_le_bytes(le)).ok()
    };
    let count = entry(bytes.get(..width)?)?;
    let rest = &bytes[width..];
    if count == 0 || rest.len() / width < count {
        return None;
    }
    let (ends, data) = rest.split_at(count * width);
    let mut start = 0;
    let mut values = Vec::new();
    for end in ends.chunks_exact(width) {
        let end = entry(end)?;
        let value = data.get(start..end)?;
        values.push(std::str::from_utf8(value).ok()?);
        start = end;
    }
    (start == data.len()).then_some(values)
}

/// Strings are checked as one run with a test at each cut; that must accept
/// exactly what checking each value alone accepts. Every way of cutting
/// texts with multi-byte chars and broken sequences into up to three values,
/// with the ASCII stretches long enough to cross the word-sized steps of the
/// check, and every value of every single byte of the index.
#[test]
fn strings_are_valid_exactly_when_each_value_is() {
    let texts: &[&[u8]] = &[
        "aé中🦀".as_bytes(),
        b"abcdefghijklmnopq\xC3\xA9rstuvwxyzABCDEFGHIJ\xE4\xB8\xAD",
        b"0123456789abcdef0123456789abcde\xF0\x9F\xA6\x80",
        b"ab\xFF",
        b"\x80abc",
        b"abcdefghijklmnopqrstu\xE4\xB8",
        b"\xC0\x80",
        b"\xED\xA0\x80x",
        b"\xF4\x90\x80\x80",
        b"plain ascii text that is longer than one block",
    ];
    let check = |bytes: &[u8]| {
        // As bytes: a wrongly accepted value is no `str` to print.
        let expected = strings_by_the_layout(bytes, 1)
            .map(|v| v.into_iter().map(str::as_bytes).collect::<Vec<_>>());
        let got = VarTessomSlice::<str, Index8>::parse_bytes(bytes)
            .map(|v| v.iter().map(str::as_bytes).collect());
        assert_eq!(got.ok(), expected, "{bytes:x?}");
    };
    for text in texts {
        let len = text.len();
        for first in 0..=len {
            for second in first..=len {
                let mut bytes = vec![3, first as u8, second as u8, len as u8];
                bytes.extend_from_slice(text);
                check(&bytes);
                for entry in 0..4 {
                    for value in 0..=255 {
                        let mut damaged = bytes.clone();
                        damaged[entry] = value;
                        check(&damaged);
                    }
                }
            }
        }
    }
}

/// Short lists of strings: their data checked by words that reach back into
/// the index, and their ends walked a fixed number of steps. One to five
/// values in every format, over data of every length up to past two words
/// with one byte that is not ASCII (or a broken one) at every place, cut
/// at every place and evenly or at the end, and with the last end wrong.
#[test]
fn short_lists_of_strings_in_every_format() {
    fn check<F: VarTessomFormat>() {
        let width = F::INDEX_WIDTH;
        let odds: [&[u8]; 4] = [b"a", b"\xC3\xA9", b"\x80", b"\xFF"];
        for len in 1..=20 {
            for at in 0..len {
                for odd in odds {
                    let mut data = vec![b'a'; len];
                    data.splice(at..=at, odd.iter().copied());
                    for (count, at_end) in (1..=5).flat_map(|count| [(count, false), (count, true)])
                    {
                        // Cut evenly and at `at`, or every value but the
                        // first empty at the end of the data.
                        let mut ends: Vec<usize> = (1..=count)
                            .map(|k| {
                                if at_end {
                                    data.len()
                                } else {
                                    k * data.len() / count
                                }
                            })
                            .collect();
                        ends[0] = if count > 1 { at } else { ends[0] };
                        ends.sort_unstable();
                        let last = *ends.last().unwrap();
                        for wrong_last in [last, last + 1, last.saturating_sub(1)] {
                            *ends.last_mut().unwrap() = wrong_last;
                            let mut bytes = count.to_le_bytes()[..width].to_vec();
                            for &end in &ends {
                                bytes.extend_from_slice(&end.to_le_bytes()[..width]);
                            }
                            bytes.extend_from_slice(&data);
                            let expected = strings_by_the_layout(&bytes, width)
                                .map(|v| v.into_iter().map(str::as_bytes).collect::<Vec<_>>());
                            let got = VarTessomSlice::<str, F>::parse_bytes(&bytes)
                                .map(|v| v.iter().map(str::as_bytes).collect());
                            assert_eq!(got.ok(), expected, "{bytes:x?}");
                        }
                    }
                }
            }
        }
    }
    check::<Index8>();
    check::<Index16>();
    check::<Index32>();
}

/// A single string: every sequence of one or two bytes, and of three and
/// four bytes after a lead byte of a multi-byte char, each byte after the
/// second drawn from the edges of the ranges that matter; alone, after ASCII and before a long rest (which is
/// checked another way). Then one char that is not ASCII or one broken byte
/// at every place of texts of every length up to past two blocks.
#[test]
fn a_string_is_valid_exactly_when_std_says_so() {
    let edges = [
        0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF4, 0xFF,
    ];
    let long_rest = "é".repeat(40);
    let mut sequences: Vec<Vec<u8>> = (0..=255u8).map(|a| vec![a]).collect();
    for a in 0..=255u8 {
        for b in 0..=255u8 {
            sequences.push(vec![a, b]);
            // Only a lead byte of a longer char makes the later ones matter.
            for c in edges.into_iter().filter(|_| a >= 0xC0) {
                sequences.push(vec![a, b, c]);
                for d in edges.into_iter().filter(|_| a >= 0xE0) {
                    sequences.push(vec![a, b, c, d]);
                }
            }
        }
    }
    for sequence in &sequences {
        for (before, after) in [("", ""), ("abc", ""), ("", long_rest.as_str())] {
            let bytes = [before.as_bytes(), sequence, after.as_bytes()].concat();
            let expected = std::str::from_utf8(&bytes).is_ok();
            assert_eq!(str::parse_bytes(&bytes).is_ok(), expected, "{bytes:x?}");
        }
    }
    for len in 0..40 {
        for at in 0..len {
            for odd in [
                &b"\xC3\xA9"[..],
                b"\xFF",
                b"\x80",
                b"\xE4\xB8",
                b"\xF0\x9F\xA6\x80",
            ] {
                let mut bytes = vec![b'a'; len];
                bytes.splice(at..at + 1, odd.iter().copied());
                let expected = std::str::from_utf8(&bytes).is_ok();
                assert_eq!(str::parse_bytes(&bytes).is_ok(), expected, "{bytes:x?}");
            }
        }
    }
}
