//! Validating a table of 100,000 records whose field has one of the forms
//! that wrap another (an optional text, a list of strings written as std
//! writes it) against the same records with the wrapped form, and a record
//! whose map field holds 100,000 entries against the map alone, in one
//! process: each round validates every pair once, the two sides in an order
//! that reverses every other round, and the table gives the medians and the
//! median of the per-round ratios.
//!
//! `field-forms [ROUNDS]` (default 15); bench/field_forms.sh pins it to one
//! CPU.

use std::borrow::Cow;
use std::hint::black_box;
use std::time::Instant;

use tessom::ule::VarULE;
use tessom::vecs::Index32;
use tessom::{make_varule, TessomMap, VarTessom, VarTessomSlice};

const RECORDS: usize = 100_000;

#[make_varule(PlainTextULE)]
#[tessom::skip_derive(Ord)]
pub struct PlainText<'a> {
    id: u32,
    name: Cow<'a, str>,
}

#[make_varule(OptionalTextULE)]
#[tessom::skip_derive(Ord)]
pub struct OptionalText<'a> {
    id: u32,
    name: Option<Cow<'a, str>>,
}

#[make_varule(ContainerListULE)]
#[tessom::skip_derive(Ord)]
pub struct ContainerList<'a> {
    id: u32,
    tags: VarTessom<'a, str>,
}

#[make_varule(StdListULE)]
#[tessom::skip_derive(Ord)]
pub struct StdList {
    id: u32,
    tags: Vec<String>,
}

#[make_varule(AtlasULE)]
#[tessom::skip_derive(Ord)]
pub struct Atlas<'a> {
    version: u8,
    ids: TessomMap<'a, str, u32>,
}

/// One row of the table: the form measured and the one it is held against.
struct Pair {
    name: &'static str,
    wrapped: Box<dyn Fn() -> bool>,
    plain: Box<dyn Fn() -> bool>,
}

fn names(n: usize) -> Vec<String> {
    const FIRST: &[&str] = &["Ada", "Grace", "Edsger", "Barbara", "Ken", "Søren", "Niklaus", "Frances"];
    (0..n).map(|i| format!("{} {:05}", FIRST[i % FIRST.len()], i * 7919 % 100_000)).collect()
}

fn table<T: VarULE + ?Sized>(bytes: Vec<u8>) -> Box<dyn Fn() -> bool> {
    Box::new(move || VarTessomSlice::<T, Index32>::validate_bytes(black_box(&bytes)).is_ok())
}

fn pairs() -> Vec<Pair> {
    let names = names(RECORDS);
    let plain: Vec<PlainText<'_>> =
        names.iter().enumerate().map(|(i, n)| PlainText { id: i as u32, name: Cow::Borrowed(n) }).collect();
    let optional: Vec<OptionalText<'_>> =
        names.iter().enumerate().map(|(i, n)| OptionalText { id: i as u32, name: Some(Cow::Borrowed(n)) }).collect();
    let tags: Vec<Vec<String>> = (0..RECORDS).map(|i| names[i..(i + 3).min(RECORDS)].to_vec()).collect();
    let container: Vec<ContainerList<'_>> =
        tags.iter().enumerate().map(|(i, t)| ContainerList { id: i as u32, tags: VarTessom::from(t) }).collect();
    let std_list: Vec<StdList> = tags.iter().enumerate().map(|(i, t)| StdList { id: i as u32, tags: t.clone() }).collect();
    let bytes = |encoded: &[u8]| encoded.to_vec();
    let atlas = Atlas { version: 1, ids: names.iter().enumerate().map(|(i, n)| (n.as_str(), i as u32)).collect() };
    let atlas_bytes = tessom::ule::encode_varule_to_box::<_, AtlasULE>(&atlas).as_bytes().to_vec();
    let map_bytes = atlas_bytes[1..].to_vec();
    vec![
        Pair {
            name: "Option<Cow<str>> vs Cow<str>",
            wrapped: table::<OptionalTextULE>(bytes(
                VarTessom::<OptionalTextULE, Index32>::from(&optional[..]).as_bytes(),
            )),
            plain: table::<PlainTextULE>(bytes(VarTessom::<PlainTextULE, Index32>::from(&plain[..]).as_bytes())),
        },
        Pair {
            name: "Vec<String> vs VarTessom<str>",
            wrapped: table::<StdListULE>(bytes(VarTessom::<StdListULE, Index32>::from(&std_list[..]).as_bytes())),
            plain: table::<ContainerListULE>(bytes(
                VarTessom::<ContainerListULE, Index32>::from(&container[..]).as_bytes(),
            )),
        },
        Pair {
            name: "TessomMap<str, u32> field vs the map alone",
            wrapped: Box::new(move || AtlasULE::parse_bytes(black_box(&atlas_bytes)).is_ok()),
            plain: Box::new(move || TessomMap::<str, u32>::try_from_bytes(black_box(&map_bytes)).is_ok()),
        },
    ]
}

fn time(f: &dyn Fn() -> bool) -> f64 {
    let start = Instant::now();
    assert!(f());
    start.elapsed().as_secs_f64() * 1e3
}

fn median(values: &mut [f64]) -> f64 {
    values.sort_by(f64::total_cmp);
    values[values.len() / 2]
}

fn main() {
    let rounds: usize = std::env::args().nth(1).and_then(|n| n.parse().ok()).unwrap_or(15);
    let pairs = pairs();
    let mut samples: Vec<(Vec<f64>, Vec<f64>)> = pairs.iter().map(|_| (Vec::new(), Vec::new())).collect();
    for round in 0..rounds + 1 {
        for (pair, (wrapped, plain)) in pairs.iter().zip(&mut samples) {
            let (a, b) = if round % 2 == 0 {
                let a = time(&*pair.wrapped);
                (a, time(&*pair.plain))
            } else {
                let b = time(&*pair.plain);
                (time(&*pair.wrapped), b)
            };
            // The first round warms the caches and is not counted.
            if round > 0 {
                wrapped.push(a);
                plain.push(b);
            }
        }
    }
    println!("| validating {RECORDS} records | form, ms | wrapped form, ms | ratio (median of rounds) |");
    println!("|---|--:|--:|--:|");
    for (pair, (wrapped, plain)) in pairs.iter().zip(&mut samples) {
        let mut ratios: Vec<f64> = wrapped.iter().zip(plain.iter()).map(|(a, b)| a / b).collect();
        println!(
            "| {} | {:.2} | {:.2} | {:.3} |",
            pair.name,
            median(wrapped),
            median(plain),
            median(&mut ratios)
        );
    }
}
