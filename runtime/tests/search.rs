//! The searches of the containers against `slice`'s own on the same data:
//! found, not found before, between and after the values, and duplicates.

use tessom::vecs::Index8;
use tessom::{Tessom, VarTessom};

/// Sorted data sets, with and without runs of equal values.
const SETS: &[&[u32]] = &[
    &[],
    &[5],
    &[1, 3],
    &[2, 2, 2],
    &[0, 1, 1, 4, 9, 9, 9, 12, 40],
];

/// Checks a search result against std's on the same data: the same `Err`,
/// or an `Ok` at a position holding the target (std's choice among equal
/// values is not specified, so neither is ours).
fn same_result(ours: Result<usize, usize>, std: Result<usize, usize>, data: &[u32], x: u32) {
    match (ours, std) {
        (Ok(at), Ok(_)) => assert_eq!(data[at], x, "{data:?} {x}"),
        _ => assert_eq!(ours, std, "{data:?} {x}"),
    }
}

fn text(n: u32) -> String {
    format!("{n:03}")
}

#[test]
fn searches_agree_with_slices() {
    for data in SETS {
        let fixed: Tessom<u32> = data.iter().copied().collect();
        let texts: Vec<String> = data.iter().copied().map(text).collect();
        let var: VarTessom<str, Index8> = VarTessom::from(&texts);
        for x in 0..=41 {
            let std = data.binary_search(&x);
            same_result(fixed.binary_search(&x), std, data, x);
            same_result(fixed.binary_search_by(|v| v.cmp(&x)), std, data, x);
            same_result(
                fixed.binary_search_by_key(&(x * 2), |v| v * 2),
                std,
                data,
                x,
            );
            same_result(var.binary_search(&text(x)), std, data, x);
            same_result(var.binary_search_by(|v| v.cmp(&text(x))), std, data, x);
            let by_number = var.binary_search_by_key(&x, |v| v.parse::<u32>().unwrap());
            same_result(by_number, std, data, x);

            let std = data.partition_point(|&v| v < x);
            assert_eq!(fixed.partition_point(|v| *v < x), std);
            assert_eq!(var.partition_point(|v| *v < *text(x)), std);
        }
    }
}

#[test]
fn a_search_decodes_only_what_it_compares() {
    let data: Vec<u32> = (0..1000).collect();
    let fixed: Tessom<u32> = data.iter().copied().collect();
    let texts: Vec<String> = data.iter().copied().map(text).collect();
    let var: VarTessom<str> = VarTessom::from(&texts);
    let mut seen = 0;
    assert_eq!(
        fixed.binary_search_by(|v| {
            seen += 1;
            v.cmp(&777)
        }),
        Ok(777)
    );
    assert!(seen <= 11, "{seen}");
    seen = 0;
    assert_eq!(
        var.binary_search_by(|v| {
            seen += 1;
            v.cmp("777")
        }),
        Ok(777)
    );
    assert!(seen <= 11, "{seen}");
}
