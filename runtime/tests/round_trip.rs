//! Values to bytes to a validated view and back, for every container.

use std::collections::hash_map::DefaultHasher;
use std::fmt::Debug;
use std::hash::{Hash, Hasher};
use std::panic::catch_unwind;

use tessom::ule::{encode_varule_to_box, AsULE, MultiFieldsULE, VarULE};
use tessom::vecs::{Index16, Index32, Index8, VarTessomFormat};
use tessom::{Tessom, TessomSlice, VarTessom, VarTessomCow, VarTessomSlice};

fn hash_of<H: Hash + ?Sized>(value: &H) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

fn check_fixed<T: AsULE + PartialEq + Debug + 'static>(values: &[T], expected_bytes: &[u8]) {
    let owned = Tessom::from(values);
    assert_eq!(owned.as_bytes(), expected_bytes, "{values:?}");
    let view = Tessom::<T>::try_from_bytes(expected_bytes).unwrap();
    assert!(view.is_borrowed());
    assert_eq!(view.to_vec(), values);
    assert_eq!(
        view.iter().rev().collect::<Vec<_>>(),
        values.iter().rev().copied().collect::<Vec<_>>()
    );
    assert_eq!(view.get(values.len()), None);
    assert_eq!(view, owned);
    let slice = TessomSlice::<T>::parse_bytes(expected_bytes).unwrap();
    assert_eq!(slice.len(), values.len());
    assert_eq!(view.clone().into_owned(), owned);
}

#[test]
fn fixed_width_values_are_stored_little_endian() {
    check_fixed::<u8>(&[], &[]);
    check_fixed::<u8>(&[0, 255], &[0, 255]);
    check_fixed::<i8>(&[-1, 1], &[0xFF, 1]);
    check_fixed(&[false, true], &[0, 1]);
    check_fixed(&[0x0102u16, u16::MAX], &[2, 1, 0xFF, 0xFF]);
    check_fixed(&[-2i16], &[0xFE, 0xFF]);
    check_fixed(&[0x0102_0304u32], &[4, 3, 2, 1]);
    check_fixed(&[i32::MIN], &[0, 0, 0, 0x80]);
    check_fixed(&[1u64], &[1, 0, 0, 0, 0, 0, 0, 0]);
    check_fixed(&[-1i64], &[0xFF; 8]);
    check_fixed(&[u128::MAX - 1], &[&[0xFE][..], &[0xFF; 15]].concat());
    check_fixed(&[i128::MIN], &[&[0; 15][..], &[0x80]].concat());
    check_fixed(
        &['\0', 'é', '\u{10FFFF}'],
        &[0, 0, 0, 0xE9, 0, 0, 0xFF, 0xFF, 0x10],
    );
}

#[test]
fn fixed_width_containers_compare_hash_and_default_like_their_values() {
    let a: Tessom<i16> = [-1, 5].into_iter().collect();
    let b: Tessom<i16> = vec![0, 0].into();
    // Byte order would say otherwise: -1 is stored as FF FF.
    assert!(a < b);
    assert_eq!(a.clone(), a);
    assert_eq!(
        hash_of(&a),
        hash_of(&Tessom::<i16>::try_from_bytes(a.as_bytes()).unwrap())
    );
    assert!(Tessom::<u32>::default().is_empty());
    assert_eq!(format!("{a:?}"), "[-1, 5]");
}

fn check_var<T, F>(values: &[&T], expected_bytes: Option<&[u8]>)
where
    T: VarULE + ?Sized + PartialEq + Debug,
    F: VarTessomFormat,
{
    let owned: VarTessom<T, F> = VarTessom::from(values);
    let bytes = owned.as_bytes();
    if let Some(expected) = expected_bytes {
        assert_eq!(bytes, expected, "{values:?} as {}", F::NAME);
    }
    let data_len: usize = values.iter().map(|v| v.as_bytes().len()).sum();
    let header = if values.is_empty() {
        0
    } else {
        (values.len() + 1) * F::INDEX_WIDTH
    };
    assert_eq!(bytes.len(), header + data_len);

    let view = VarTessom::<T, F>::try_from_bytes(bytes).unwrap();
    assert!(view.is_borrowed());
    assert_eq!(view.len(), values.len());
    assert!(view.iter().eq(values.iter().copied()));
    assert!(view.iter().rev().eq(values.iter().rev().copied()));
    // Taken from both ends at once, the two meet without a gap or overlap.
    let (mut got, mut expected) = (view.iter(), values.iter().copied());
    for step in 0..=values.len() {
        assert_eq!(got.len(), expected.len());
        if step % 2 == 0 {
            assert_eq!(got.next(), expected.next());
        } else {
            assert_eq!(got.next_back(), expected.next_back());
        }
    }
    for (i, value) in values.iter().enumerate() {
        assert_eq!(view.get(i), Some(*value));
    }
    assert_eq!(view.get(values.len()), None);
    assert_eq!(view, owned);
    assert_eq!(view.clone().into_owned(), owned);
    let boxed: Box<VarTessomSlice<T, F>> = encode_varule_to_box(values);
    assert_eq!(boxed.as_bytes(), bytes);
}

fn check_var_all_formats<T: VarULE + ?Sized + PartialEq + Debug>(values: &[&T]) {
    check_var::<T, Index8>(values, None);
    check_var::<T, Index16>(values, None);
    check_var::<T, Index32>(values, None);
}

#[test]
fn variable_width_sequences_round_trip_in_every_format() {
    check_var_all_formats::<str>(&[]);
    check_var_all_formats::<str>(&[""]);
    check_var_all_formats::<str>(&["", ""]);
    check_var_all_formats::<str>(&["a", "bc", "", "déf"]);
    check_var_all_formats::<[u8]>(&[&[], &[1, 2, 3], &[]]);
    let wide: Vec<Tessom<u32>> = vec![vec![1, u32::MAX].into(), Tessom::new()];
    let wide: Vec<&TessomSlice<u32>> = wide.iter().map(|t| &**t).collect();
    check_var_all_formats::<TessomSlice<u32>>(&wide);
}

#[test]
fn variable_width_index_layout_is_count_then_ends() {
    let values: &[&str] = &["ab", "", "c"];
    check_var::<str, Index8>(values, Some(&[3, 2, 2, 3, b'a', b'b', b'c']));
    check_var::<str, Index16>(values, Some(&[3, 0, 2, 0, 2, 0, 3, 0, b'a', b'b', b'c']));
    #[rustfmt::skip]
    check_var::<str, Index32>(values, Some(&[
        3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, b'a', b'b', b'c',
    ]));
    check_var::<str, Index16>(&[], Some(&[]));
}

#[test]
fn nested_variable_width_sequences_round_trip() {
    let inner: Vec<VarTessom<str>> = vec![
        VarTessom::from(&["x", "yz"][..]),
        VarTessom::new(),
        VarTessom::from(&[""][..]),
    ];
    let outer: VarTessom<VarTessomSlice<str>, Index8> = VarTessom::from(&inner);
    let view = VarTessom::<VarTessomSlice<str>, Index8>::try_from_bytes(outer.as_bytes()).unwrap();
    let back: Vec<Vec<&str>> = view.iter().map(|s| s.iter().collect()).collect();
    assert_eq!(back, [vec!["x", "yz"], vec![], vec![""]]);
    // Nested sequences can also be built straight from slices of slices.
    let direct: VarTessom<VarTessomSlice<str>, Index8> =
        VarTessom::from(&[&["x", "yz"][..], &[], &[""]][..]);
    assert_eq!(direct.as_bytes(), outer.as_bytes());
}

#[test]
fn variable_width_containers_compare_by_value() {
    let a: VarTessom<str> = VarTessom::from(&["a", "b"][..]);
    let b: VarTessom<str> = VarTessom::from(&["a", "c"][..]);
    let empty: VarTessom<str> = VarTessom::default();
    assert!(empty < a && a < b);
    assert_eq!(
        hash_of(&a),
        hash_of(&VarTessom::<str>::try_from_bytes(a.as_bytes()).unwrap())
    );
    assert_eq!(format!("{a:?}"), r#"["a", "b"]"#);
    assert!(VarTessomSlice::<str>::new_empty().is_empty());
}

#[test]
fn single_values_round_trip_borrowed_and_owned() {
    let text = VarTessomCow::<str>::try_from_bytes("ünï".as_bytes()).unwrap();
    assert!(text.is_borrowed());
    assert_eq!(&*text, "ünï");
    let owned = text.clone().into_owned();
    assert!(!owned.is_borrowed());
    assert_eq!(owned, text);
    assert_eq!(&*owned.into_boxed(), "ünï");

    let empty = VarTessomCow::<str>::try_from_bytes(b"").unwrap();
    assert_eq!(empty, VarTessomCow::default());

    let numbers = VarTessomCow::<TessomSlice<u16>>::new_encoded(&vec![1u16, 0x0203]);
    assert_eq!(numbers.as_bytes(), &[1, 0, 3, 2]);
    let view = VarTessomCow::<TessomSlice<u16>>::try_from_bytes(numbers.as_bytes()).unwrap();
    assert_eq!(view.to_vec(), [1, 0x0203]);
    assert_eq!(VarTessomCow::new_owned(view.to_boxed()), numbers);
    assert!(VarTessomCow::<[u8]>::default().is_empty());
}

#[test]
fn multi_fields_write_and_read_back() {
    fn build(name: &str, data: &[u8]) -> Vec<u8> {
        let lengths = [name.len(), data.len()];
        let mut out = vec![0; MultiFieldsULE::<2, Index8>::compute_encoded_len_for(lengths)];
        let multi =
            MultiFieldsULE::<2, Index8>::new_from_lengths_partially_initialized(lengths, &mut out);
        // SAFETY: both indices are below 2 and each value has the length given.
        unsafe {
            multi.set_field_at::<str, str>(0, name);
            multi.set_field_at::<[u8], [u8]>(1, data);
        }
        out
    }
    for (name, data) in [("", &[][..]), ("ab", &[7, 8, 9][..]), ("", &[1][..])] {
        let bytes = build(name, data);
        assert_eq!(bytes.len(), 3 + name.len() + data.len());
        let multi = MultiFieldsULE::<2, Index8>::parse_bytes(&bytes).unwrap();
        // SAFETY: both indices are below 2; the fields are validated first.
        unsafe {
            multi.validate_field::<str>(0).unwrap();
            multi.validate_field::<[u8]>(1).unwrap();
            assert_eq!(multi.get_field::<str>(0), name);
            assert_eq!(multi.get_field::<[u8]>(1), data);
        }
    }
    // Three fields where two were written.
    assert!(MultiFieldsULE::<3, Index8>::parse_bytes(&build("a", &[1])).is_err());
    let err = catch_unwind(|| {
        MultiFieldsULE::<2, Index8>::new_from_lengths_partially_initialized([1, 1], &mut [0; 4]);
    });
    assert!(err.is_err());
}

fn panic_message(f: impl FnOnce() + std::panic::UnwindSafe) -> String {
    let payload = catch_unwind(f).expect_err("expected a panic");
    payload
        .downcast_ref::<String>()
        .cloned()
        .or_else(|| payload.downcast_ref::<&str>().map(|s| s.to_string()))
        .unwrap()
}

#[test]
fn values_that_do_not_fit_the_index_format_are_refused() {
    // At the limit everything fits.
    let at_limit = vec![""; 255];
    assert_eq!(VarTessom::<str, Index8>::from(&at_limit).len(), 255);
    let big = "x".repeat(255);
    assert_eq!(
        VarTessom::<str, Index8>::from(&[big.as_str()][..]).get(0),
        Some(big.as_str())
    );

    let too_many = vec![""; 256];
    let message = panic_message(|| drop(VarTessom::<str, Index8>::from(&too_many)));
    assert!(
        message.contains("256 values do not fit an index of format Index8"),
        "{message}"
    );

    let too_big = ["x".repeat(200), "y".repeat(56)];
    let message = panic_message(|| drop(VarTessom::<str, Index8>::from(&too_big[..])));
    assert!(
        message.contains("256 bytes of data do not fit an index of format Index8")
            && message.contains("`VarTessom<T, Index32>`"),
        "{message}"
    );
    let message = panic_message(|| drop(too_many.iter().copied().collect::<VarTessom<str, Index8>>()));
    assert!(message.contains("256 values do not fit"), "{message}");

    // The fallible constructors say the same without panicking.
    let error = VarTessom::<str, Index8>::try_from_slice(&too_big).unwrap_err();
    assert_eq!(
        (error.format, error.max, error.values, error.data_len),
        ("Index8", 255, 2, 256)
    );
    assert_eq!(format!("tessom: {error}"), message.replace("256 values", "256 bytes of data"));
    let error = VarTessom::<str, Index8>::try_from_iter(too_many.iter().copied()).unwrap_err();
    assert_eq!((error.values, error.data_len), (256, 0));
    let fits = VarTessom::<str, Index16>::try_from_iter(too_big.iter().map(String::as_str)).unwrap();
    assert_eq!(fits.get(1), Some(too_big[1].as_str()));

    let message = panic_message(|| {
        let _ = MultiFieldsULE::<2, Index8>::compute_encoded_len_for([200, 56]);
    });
    assert!(message.contains("Index8"), "{message}");

    let long = vec![0u8; 70_000];
    let message = panic_message(|| drop(VarTessom::<[u8]>::from(&[long.as_slice()][..])));
    assert!(message.contains("format Index16"), "{message}");
    assert_eq!(
        VarTessom::<[u8], Index32>::from(&[long.as_slice()][..])
            .get(0)
            .unwrap()
            .len(),
        70_000
    );
}

/// Encodes as the concatenation of its two parts, through the provided
/// `encode_var_ule_len` and `encode_var_ule_write`.
struct Joined<'a>(&'a str, &'a str);

// SAFETY: two UTF-8 strings concatenated are UTF-8.
unsafe impl tessom::ule::EncodeAsVarULE<str> for Joined<'_> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.0.as_bytes(), self.1.as_bytes()])
    }
}

#[test]
fn encoders_giving_only_slices_get_length_and_write_for_free() {
    for (a, b) in [("", ""), ("ab", ""), ("", "é"), ("ab", "cd")] {
        let boxed: Box<str> = encode_varule_to_box(&Joined(a, b));
        assert_eq!(&*boxed, format!("{a}{b}"));
    }
    let stored: VarTessom<str> = VarTessom::from(&[Joined("a", "b"), Joined("", "")][..]);
    assert_eq!(stored.iter().collect::<Vec<_>>(), ["ab", ""]);
}

/// Two strings as one, through a hand-written length and writer, and no
/// writer of uninitialized memory: the provided one zeroes and calls it.
struct JoinedByHand<'a>(&'a str, &'a str);

// SAFETY: two UTF-8 strings concatenated are one; the length is theirs.
unsafe impl tessom::ule::EncodeAsVarULE<str> for JoinedByHand<'_> {
    fn encode_var_ule_as_slices<R>(&self, _: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("the other two are written")
    }
    fn encode_var_ule_len(&self) -> usize {
        self.0.len() + self.1.len()
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        let (a, b) = dst.split_at_mut(self.0.len());
        a.copy_from_slice(self.0.as_bytes());
        b.copy_from_slice(self.1.as_bytes());
    }
}

/// Every way into memory (boxes, appends, containers built, pushed and
/// extended, the builder, optional values) takes the encoders a user wrote
/// before encoders could write into uninitialized memory, byte for byte.
#[test]
fn hand_written_encoders_work_everywhere() {
    use tessom::ule::{encode_varule_append, try_encode_varule_to_box, EncodeAsVarULE, OptionVarULE};
    use tessom::VarTessomBuilder;

    fn check<X: EncodeAsVarULE<str>>(make: impl Fn(&'static str, &'static str) -> X) {
        let pairs = [("", ""), ("ab", ""), ("", "é"), ("ab", "cd"), ("0123456789abcdef", "ghijklmnopqrstuvwxyz!")];
        let texts: Vec<String> = pairs.iter().map(|(a, b)| format!("{a}{b}")).collect();
        let values: Vec<X> = pairs.iter().map(|&(a, b)| make(a, b)).collect();
        for ((value, text), &(a, b)) in values.iter().zip(&texts).zip(&pairs) {
            assert_eq!(&*encode_varule_to_box::<X, str>(value), text.as_str());
            assert_eq!(&*try_encode_varule_to_box::<X, str>(value).unwrap(), text.as_str());
            let mut out = b"head".to_vec();
            let range = encode_varule_append::<X, str>(value, &mut out);
            assert_eq!((&out[..4], &out[range]), (&b"head"[..], text.as_bytes()));
            let some: Box<OptionVarULE<str>> = encode_varule_to_box(&Some(make(a, b)));
            assert_eq!(some.get(), Some(text.as_str()));
        }
        let expected = VarTessom::<str>::from(&texts[..]);
        assert_eq!(VarTessom::<str>::from(&values[..]).as_bytes(), expected.as_bytes());
        let mut pushed = VarTessom::<str>::new();
        let mut builder = VarTessomBuilder::<str>::new();
        for value in &values {
            pushed.push(value);
            builder.push(value);
        }
        assert_eq!(pushed.as_bytes(), expected.as_bytes());
        assert_eq!(builder.finish().as_bytes(), expected.as_bytes());
        let mut extended = VarTessom::<str>::new();
        extended.extend(pairs.iter().map(|&(a, b)| make(a, b)));
        assert_eq!(extended.as_bytes(), expected.as_bytes());
    }
    check(Joined);
    check(JoinedByHand);
}

/// Values are copied inline in steps that depend on their length: every
/// length across those steps arrives whole, as itself and inside a list.
#[test]
fn values_of_every_short_length_are_copied_whole() {
    for len in 0..=80u8 {
        let text: String = (0..len).map(|i| char::from(b'!' + i)).collect();
        let boxed: Box<str> = encode_varule_to_box(&text);
        assert_eq!(&*boxed, text);
        let list = VarTessom::<str>::from(&[text.as_str(), "x"][..]);
        let copied: Box<VarTessomSlice<str>> = encode_varule_to_box(&list);
        assert_eq!(copied.iter().collect::<Vec<_>>(), [text.as_str(), "x"]);
    }
}
