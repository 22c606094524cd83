//! The containers' slice methods, iterators and edits against std's slice
//! and `Vec` on the same data: both ends, empty containers, duplicates.

use std::borrow::Borrow;
use std::ops::Bound;
use std::panic::{catch_unwind, AssertUnwindSafe};

use tessom::ule::{EncodeAsVarULE, VarULE};
use tessom::vecs::{Index16, Index8};
use tessom::{
    Tessom, TessomMap, TessomMapSlice, TessomSlice, VarTessom, VarTessomBuilder, VarTessomSlice, VarTessomView,
};

/// Data sets: empty, one value, duplicates, an empty string among others.
const SETS: &[&[&str]] = &[
    &[],
    &["solo"],
    &["b", "b", "b"],
    &["", "ash", "elm", "elm", "fir", "oak", "yew"],
];

/// Every range over `0..=len + 1`, in each of the forms `get` takes.
fn ranges(len: usize) -> Vec<(Bound<usize>, Bound<usize>)> {
    let mut out = vec![(Bound::Unbounded, Bound::Unbounded)];
    for a in 0..=len + 1 {
        out.push((Bound::Included(a), Bound::Unbounded));
        out.push((Bound::Excluded(a), Bound::Unbounded));
        out.push((Bound::Unbounded, Bound::Excluded(a)));
        out.push((Bound::Unbounded, Bound::Included(a)));
        for b in 0..=len + 1 {
            out.push((Bound::Included(a), Bound::Excluded(b)));
            out.push((Bound::Included(a), Bound::Included(b)));
        }
    }
    out
}

/// The view's reads agree with the slice's: positions, ends, splits, and
/// the iterator from both ends and in steps.
fn same_reads(view: VarTessomView<'_, str, Index8>, std: &[&str]) {
    assert_eq!(view, std);
    assert_eq!(view.len(), std.len());
    assert_eq!(view.is_empty(), std.is_empty());
    assert_eq!(view.first(), std.first().copied());
    assert_eq!(view.last(), std.last().copied());
    for x in std.iter().chain(&["missing", ""]) {
        assert_eq!(view.contains(x), std.contains(x), "{std:?} {x:?}");
    }
    for i in 0..=std.len() + 1 {
        assert_eq!(view.get(i), std.get(i).copied(), "{std:?} {i}");
        if i < std.len() {
            assert_eq!(&view[i], std[i]);
        }
        match (view.split_at_checked(i), std.split_at_checked(i)) {
            (Some((l, r)), Some((sl, sr))) => {
                assert!(l == sl && r == sr, "{std:?} split at {i}");
                assert_eq!(
                    l.data_bytes().len() + r.data_bytes().len(),
                    view.data_bytes().len()
                );
            }
            (ours, theirs) => assert_eq!(ours.is_none(), theirs.is_none(), "{std:?} split at {i}"),
        }
    }
    let first = view
        .split_first()
        .map(|(v, rest)| (v, rest.iter().collect::<Vec<_>>()));
    assert_eq!(
        first,
        std.split_first().map(|(v, rest)| (*v, rest.to_vec()))
    );
    let last = view
        .split_last()
        .map(|(v, rest)| (v, rest.iter().collect::<Vec<_>>()));
    assert_eq!(last, std.split_last().map(|(v, rest)| (*v, rest.to_vec())));

    assert_eq!(
        view.iter().rev().collect::<Vec<_>>(),
        std.iter().rev().copied().collect::<Vec<_>>()
    );
    assert_eq!(view.iter().count(), std.len());
    assert_eq!(view.iter().last(), std.last().copied());
    for n in 0..=std.len() + 1 {
        for m in 0..=std.len() + 1 {
            // A step from the front and one from the back, then what is left.
            let (mut ours, mut theirs) = (view.iter(), std.iter().copied());
            assert_eq!(ours.nth(n), theirs.nth(n), "{std:?} nth({n})");
            assert_eq!(
                ours.nth_back(m),
                theirs.nth_back(m),
                "{std:?} nth({n}) nth_back({m})"
            );
            assert_eq!(ours.len(), theirs.len());
            assert_eq!(ours.as_view(), theirs.clone().collect::<Vec<_>>());
            let rest = ours.clone().collect::<Vec<_>>();
            assert_eq!(rest, theirs.collect::<Vec<_>>());
            // Fused: past the end it stays there.
            ours.by_ref().for_each(drop);
            assert_eq!((ours.next(), ours.next_back(), ours.len()), (None, None, 0));
        }
    }
}

#[test]
fn views_read_as_slices_do() {
    for std in SETS {
        let owned: VarTessom<str, Index8> = std.iter().copied().collect();
        same_reads(owned.as_view(), std);
        for range in ranges(std.len()) {
            let ours = owned.get(range);
            let theirs = std.get(range);
            assert_eq!(ours.is_none(), theirs.is_none(), "{std:?} {range:?}");
            if let (Some(ours), Some(theirs)) = (ours, theirs) {
                same_reads(ours, theirs);
                // Stored on its own, the view is the encoding of its values.
                let stored = VarTessom::from(ours);
                assert_eq!(
                    stored.as_bytes(),
                    VarTessom::<str, Index8>::from(theirs).as_bytes()
                );
                // A view of a view is the view of the composed range.
                for inner in ranges(theirs.len()) {
                    let (a, b) = (ours.get(inner), theirs.get(inner));
                    assert_eq!(
                        a.map(|v| v.iter().collect::<Vec<_>>()),
                        b.map(<[_]>::to_vec)
                    );
                }
            }
        }
    }
}

#[test]
fn searches_of_views_agree_with_slices() {
    let std = SETS[3];
    let owned: VarTessom<str, Index8> = std.iter().copied().collect();
    for range in ranges(std.len()) {
        let (Some(ours), Some(theirs)) = (owned.get(range), std.get(range)) else {
            continue;
        };
        for x in ["", "a", "ash", "b", "elm", "f", "oak", "yew", "z"] {
            match (ours.binary_search(x), theirs.binary_search(&x)) {
                (Ok(at), Ok(_)) => assert_eq!(theirs[at], x),
                (a, b) => assert_eq!(a, b, "{theirs:?} {x}"),
            }
            assert_eq!(
                ours.partition_point(|v| v < x),
                theirs.partition_point(|v| *v < x)
            );
        }
    }
}

#[test]
fn fixed_width_reads_agree_with_slices() {
    for std in [&[][..], &[7u32][..], &[1, 1, 2, 3, 5, 8, 8][..]] {
        let ours: Tessom<u32> = std.iter().copied().collect();
        assert_eq!(ours, std);
        for x in 0..10 {
            assert_eq!(ours.contains(&x), std.contains(&x), "{std:?} {x}");
        }
        assert_eq!(
            (ours.first(), ours.last()),
            (std.first().copied(), std.last().copied())
        );
        assert_eq!(
            (&ours).into_iter().rev().collect::<Vec<_>>(),
            std.iter().rev().copied().collect::<Vec<_>>()
        );
        let first = ours.split_first().map(|(v, rest)| (v, rest.to_vec()));
        assert_eq!(
            first,
            std.split_first().map(|(v, rest)| (*v, rest.to_vec()))
        );
        let last = ours.split_last().map(|(v, rest)| (v, rest.to_vec()));
        assert_eq!(last, std.split_last().map(|(v, rest)| (*v, rest.to_vec())));
        for range in ranges(std.len()) {
            let (a, b) = (ours.get(range), std.get(range));
            assert_eq!(
                a.map(TessomSlice::to_vec),
                b.map(<[_]>::to_vec),
                "{std:?} {range:?}"
            );
        }
        for i in 0..=std.len() + 1 {
            assert_eq!(ours.get(i), std.get(i).copied());
            let halves = ours
                .split_at_checked(i)
                .map(|(l, r)| (l.to_vec(), r.to_vec()));
            assert_eq!(
                halves,
                std.split_at_checked(i)
                    .map(|(l, r)| (l.to_vec(), r.to_vec()))
            );
        }
        for n in 0..=std.len() + 1 {
            let (mut a, mut b) = (ours.iter(), std.iter().copied());
            assert_eq!(
                (a.nth(n), a.nth_back(0), a.len()),
                (b.nth(n), b.nth_back(0), b.len())
            );
            assert_eq!(a.as_slice(), b.collect::<Vec<_>>());
        }
    }
}

#[test]
fn equality_and_conversions_with_std() {
    let names: VarTessom<str> = ["ash", "elm"].into_iter().collect();
    assert_eq!(names, ["ash", "elm"]);
    assert_eq!(names, vec!["ash", "elm"]);
    assert_eq!(names, vec![String::from("ash"), String::from("elm")]);
    assert_eq!(*names, ["ash", "elm"][..]);
    assert_eq!(names, &["ash", "elm"][..]);
    assert_ne!(names, ["ash"]);
    assert_ne!(names, ["ash", "oak"]);
    assert!(names.contains("elm") && !names.contains("el"));
    let bytes: VarTessom<[u8]> = [&b"ab"[..], b""].into_iter().collect();
    assert_eq!(bytes, [vec![b'a', b'b'], vec![]]);

    // ToOwned gives a 'static container; boxes clone.
    let slice: &VarTessomSlice<str> = &names;
    let owned: VarTessom<'static, str> = slice.to_owned();
    assert!(!owned.is_borrowed());
    assert_eq!(owned, names);
    let boxed: Box<VarTessomSlice<str>> = slice.to_boxed();
    assert_eq!(*boxed.clone(), *slice);
    assert_eq!(VarTessom::from(boxed), names);
    let ids: Tessom<u16> = [1, 2].into_iter().collect();
    let ids_owned: Tessom<'static, u16> = (*ids).to_owned();
    assert_eq!(ids_owned, [1, 2]);
    let ids_box: Box<TessomSlice<u16>> = ids.to_boxed();
    assert_eq!(*ids_box.clone(), *ids);
    // Boxes from references, as `Box<[T]>: From<&[T]>`.
    let from_ref: Box<VarTessomSlice<str>> = Box::from(slice);
    assert_eq!(*from_ref, *slice);
    let ids_from_ref: Box<TessomSlice<u16>> = Box::from(&*ids);
    assert_eq!(*ids_from_ref, *ids);
    let map: TessomMap<str, u32> = [("b", 2), ("a", 1)].into_iter().collect();
    let map_box: Box<TessomMapSlice<str, u32>> = Box::from(&*map);
    assert_eq!((map_box.clone().get_copied("a"), map_box.len()), (Some(1), 2));

    // Bytes in, validated; bytes out.
    let view: &VarTessomSlice<str> = names.as_bytes().try_into().unwrap();
    assert_eq!(view, slice);
    assert!(<&VarTessomSlice<str>>::try_from(&[1u8][..]).is_err());
    let fixed: &TessomSlice<u16> = ids.as_bytes().try_into().unwrap();
    assert_eq!(fixed, [1, 2]);
    assert!(<&TessomSlice<u16>>::try_from(&[1u8][..]).is_err());
    fn bytes_of(x: &impl AsRef<[u8]>) -> &[u8] {
        x.as_ref()
    }
    assert_eq!(bytes_of(&names), names.as_bytes());
    assert_eq!(bytes_of(&ids), [1, 0, 2, 0]);
}

/// One edit, done to both the container and a `Vec` of the same values.
#[derive(Clone, Debug)]
enum Edit {
    Push(&'static str),
    Pop,
    Insert(usize, &'static str),
    Remove(usize),
    Set(usize, &'static str),
    Truncate(usize),
    Extend(&'static [&'static str]),
    RetainLongerThan(usize),
    Clear,
}

fn apply(edit: &Edit, ours: &mut VarTessom<'_, str, Index8>, std: &mut Vec<String>) {
    match *edit {
        Edit::Push(v) => {
            ours.push(v);
            std.push(v.into());
        }
        Edit::Pop => assert_eq!(ours.pop().as_deref(), std.pop().as_deref()),
        Edit::Insert(i, v) => {
            ours.insert(i, v);
            std.insert(i, v.into());
        }
        Edit::Remove(i) => {
            ours.remove(i);
            std.remove(i);
        }
        Edit::Set(i, v) => {
            ours.set(i, v);
            std[i] = v.into();
        }
        Edit::Truncate(n) => {
            ours.truncate(n);
            std.truncate(n);
        }
        Edit::Extend(vs) => {
            ours.extend(vs.iter().copied());
            std.extend(vs.iter().map(|v| v.to_string()));
        }
        Edit::RetainLongerThan(n) => {
            ours.retain(|v| v.len() > n);
            std.retain(|v| v.len() > n);
        }
        Edit::Clear => {
            ours.clear();
            std.clear();
        }
    }
}

#[test]
fn edits_agree_with_vec() {
    use Edit::*;
    #[rustfmt::skip]
    let scripts: &[&[Edit]] = &[
        &[Push("a"), Push(""), Push("bb"), Insert(0, "c"), Insert(4, "d"), Insert(2, "é")],
        &[Extend(&["x", "yy", "zzz"]), Remove(0), Remove(1), Remove(0), Push("q")],
        &[Extend(&[]), Push("a"), Set(0, "longer"), Set(0, ""), Truncate(5), Truncate(0), Push("z")],
        &[Extend(&["a", "bb", "a", "ccc", ""]), RetainLongerThan(1), RetainLongerThan(9), Push("w")],
        &[Extend(&["a", "b"]), RetainLongerThan(0), Clear, Clear, Extend(&["c"]), Insert(1, "d")],
        &[Extend(&["a", "a", "a"]), Truncate(2), Set(1, "b"), Insert(1, ""), Extend(&["", ""])],
        &[Pop, Push("a"), Push(""), Pop, Pop, Pop, Pop, Extend(&["b", "cc"]), Pop, Push("d")],
    ];
    let start = VarTessom::<str, Index8>::from(&["start", "here"][..]);
    for script in scripts {
        // From empty, from owned values, and from borrowed ones: the first
        // edit of a borrowed container copies it.
        for initial in [
            VarTessom::new(),
            start.clone(),
            VarTessom::new_borrowed(start.as_slice()),
        ] {
            let mut ours = initial;
            let mut std: Vec<String> = ours.iter().map(String::from).collect();
            for edit in *script {
                apply(edit, &mut ours, &mut std);
                assert_eq!(ours, std, "after {edit:?} in {script:?}");
                // The same bytes as encoding the values afresh.
                assert_eq!(
                    ours.as_bytes(),
                    VarTessom::<str, Index8>::from(&std).as_bytes()
                );
            }
        }
        assert_eq!(start, ["start", "here"]);
    }
}

#[test]
fn fixed_width_edits_agree_with_vec() {
    let start: Tessom<u32> = [4, 5, 6].into_iter().collect();
    for mut ours in [
        Tessom::new(),
        Tessom::from_ule_slice(start.as_ule_slice()),
        start.clone(),
    ] {
        let mut std = ours.to_vec();
        ours.push(1);
        std.push(1);
        ours.insert(0, 2);
        std.insert(0, 2);
        assert_eq!(ours.remove(1), std.remove(1));
        ours.extend([7, 8, 8]);
        std.extend([7, 8, 8]);
        ours.extend(&[9]);
        std.extend(&[9]);
        assert_eq!(ours.replace(0, 3), std::mem::replace(&mut std[0], 3));
        ours.set(1, 10);
        std[1] = 10;
        ours.retain(|v| v % 2 == 0);
        std.retain(|v| v % 2 == 0);
        assert_eq!(ours, std);
        assert_eq!(ours.pop(), std.pop());
        ours.truncate(1);
        std.truncate(1);
        assert_eq!(ours, std);
        ours.clear();
        assert!(ours.is_empty() && ours.pop().is_none());
    }
    // A borrowed sequence truncates without copying.
    let mut borrowed = Tessom::<u32>::from_ule_slice(start.as_ule_slice());
    borrowed.truncate(2);
    assert!(borrowed.is_borrowed());
    assert_eq!(borrowed, [4, 5]);
}

#[test]
fn a_builder_writes_what_collect_writes() {
    let values: Vec<String> = (0..300).map(|i| "x".repeat(i % 7)).collect();
    let mut builder = VarTessomBuilder::<str, Index16>::with_capacity(values.len(), 900);
    assert!(builder.is_empty());
    for v in &values {
        builder.push(v.as_str());
    }
    builder.extend(["tail"]);
    assert_eq!(builder.len(), 301);
    let built = builder.finish();
    let mut expected = values.clone();
    expected.push("tail".into());
    assert_eq!(
        built.as_bytes(),
        VarTessom::<str, Index16>::from(&expected).as_bytes()
    );
    assert!(VarTessomBuilder::<str>::new()
        .finish()
        .as_bytes()
        .is_empty());
}

#[test]
fn edits_that_do_not_fit_leave_the_container_as_it_was() {
    let mut names: VarTessom<str, Index8> = ["ash"; 80].into_iter().collect();
    let before = names.as_bytes().to_vec();
    let long = "x".repeat(20);

    let error = names.try_push(long.as_str()).unwrap_err();
    assert_eq!((error.values, error.data_len), (81, 260));
    assert!(names.try_extend([long.as_str()]).is_err());
    for edit in [
        &mut |n: &mut VarTessom<str, Index8>| n.push(long.as_str()) as _,
        &mut |n: &mut VarTessom<str, Index8>| n.insert(0, long.as_str()),
        &mut |n: &mut VarTessom<str, Index8>| n.set(3, long.as_str()),
        &mut |n: &mut VarTessom<str, Index8>| n.extend([long.as_str()]),
    ] as [&mut dyn FnMut(&mut VarTessom<str, Index8>); 4]
    {
        let panic = catch_unwind(AssertUnwindSafe(|| edit(&mut names))).unwrap_err();
        let message = panic.downcast_ref::<String>().unwrap();
        assert!(
            message.contains("do not fit an index of format Index8"),
            "{message}"
        );
        assert_eq!(names.as_bytes(), before);
    }

    let mut builder = VarTessomBuilder::<str, Index8>::new();
    builder.extend(["ash"; 80]);
    assert!(builder.try_push(long.as_str()).is_err());
    assert_eq!(builder.finish().as_bytes(), before);

    // Positions out of range panic as Vec's do, and change nothing.
    for (edit, expected) in [
        (
            &mut |n: &mut VarTessom<str, Index8>| n.insert(81, "a") as _,
            "insertion index (is 81) should be <= len (is 80)",
        ),
        (
            &mut |n: &mut VarTessom<str, Index8>| n.remove(80),
            "removal index (is 80) should be < len (is 80)",
        ),
        (
            &mut |n: &mut VarTessom<str, Index8>| n.set(80, "a"),
            "the len is 80 but the index is 80",
        ),
    ] as [(&mut dyn FnMut(&mut VarTessom<str, Index8>), &str); 3]
    {
        let panic = catch_unwind(AssertUnwindSafe(|| edit(&mut names))).unwrap_err();
        let message = panic.downcast_ref::<String>().unwrap();
        assert!(message.contains(expected), "{message}");
        assert_eq!(names.as_bytes(), before);
    }
}

/// Encodes as "ok", or panics in the middle of writing.
struct Faulty(bool);

// SAFETY: writes a valid `str`, or panics before returning.
unsafe impl EncodeAsVarULE<str> for Faulty {
    fn encode_var_ule_as_slices<R>(&self, _: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!()
    }
    fn encode_var_ule_len(&self) -> usize {
        2
    }
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst[0] = b'o';
        assert!(!self.0, "faulty encoder");
        dst[1] = b'k';
    }
}

#[test]
fn an_encoder_that_panics_leaves_the_container_as_it_was() {
    let mut names: VarTessom<str> = ["ash", "elm"].into_iter().collect();
    names.push(&Faulty(false));
    let before = names.as_bytes().to_vec();
    for edit in [
        &mut |n: &mut VarTessom<str>| n.push(&Faulty(true)) as _,
        &mut |n: &mut VarTessom<str>| n.insert(1, &Faulty(true)),
        &mut |n: &mut VarTessom<str>| n.set(0, &Faulty(true)),
        &mut |n: &mut VarTessom<str>| n.extend([Faulty(false), Faulty(true)]),
        &mut |n: &mut VarTessom<str>| n.retain(|v| v.borrow() == "x" || panic!("faulty predicate")),
    ] as [&mut dyn FnMut(&mut VarTessom<str>); 5]
    {
        assert!(catch_unwind(AssertUnwindSafe(|| edit(&mut names))).is_err());
        assert_eq!(names.as_bytes(), before);
        assert!(VarTessomSlice::<str>::validate_bytes(names.as_bytes()).is_ok());
    }
    assert_eq!(names, ["ash", "elm", "ok"]);
}
