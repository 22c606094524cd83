#!/bin/sh
# A #[make_ule] enum's `from_unaligned` against a bare transmute of the byte
# and against the checked conversion that was the other way to make it sound
# (a match over the variants that panics on a byte that is no discriminant).
# All three convert the same validated slice of companions in one release
# build; the figures are ns per element and ratios to the transmute
# (`COUNT` elements, `ROUNDS` passes, best pass of each kept).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/target/bench-enum"
count=${COUNT:-10000000}
rounds=${ROUNDS:-20}
mkdir -p "$work/src"
cat > "$work/Cargo.toml" <<TOML
[package]
name = "bench-enum"
version = "0.0.0"
edition = "2021"
publish = false
[dependencies]
tessom = { path = "$root/runtime" }
tessom-derive = { path = "$root" }
[profile.release]
debug = false
[workspace]
TOML
cat > "$work/src/main.rs" <<'RS'
use std::hint::black_box;
use std::time::{Duration, Instant};

use tessom::ule::{AsULE, ULE};
use tessom_derive::make_ule;

/// Contiguous discriminants: the match is one bound check.
#[make_ule(DenseULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Dense { A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, G = 6, H = 7 }

/// Gaps: the match is a table or a chain of compares.
#[make_ule(SparseULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Sparse { A = 1, B = 4, C = 9, D = 16, E = 25, F = 36, G = 49, H = 64 }

fn best(rounds: usize, mut pass: impl FnMut() -> u64) -> Duration {
    (0..rounds)
        .map(|_| {
            let start = Instant::now();
            black_box(pass());
            start.elapsed()
        })
        .min()
        .unwrap()
}

fn compare<T: AsULE<ULE = U> + Copy, U: ULE>(
    name: &str,
    values: &[u8],
    rounds: usize,
    as_u8: impl Fn(T) -> u8 + Copy,
    checked: impl Fn(u8) -> T + Copy,
) {
    let slice: &[U] = U::parse_bytes_to_slice(values).unwrap();
    let emitted = best(rounds, || black_box(slice).iter().map(|u| as_u8(T::from_unaligned(*u)) as u64).sum());
    // SAFETY: the slice was validated, so every byte is a discriminant.
    let transmute = best(rounds, || {
        black_box(slice).iter().map(|u| as_u8(unsafe { std::mem::transmute_copy::<U, T>(u) }) as u64).sum()
    });
    let bytes = U::slice_as_bytes(slice);
    let matched = best(rounds, || black_box(bytes).iter().map(|b| as_u8(checked(*b)) as u64).sum());
    let per = |d: Duration| d.as_nanos() as f64 / slice.len() as f64;
    println!(
        "{name}: from_unaligned {:.3} ns/elem ({:.2}x), checked match {:.3} ns/elem ({:.2}x), transmute {:.3} ns/elem",
        per(emitted),
        per(emitted) / per(transmute),
        per(matched),
        per(matched) / per(transmute),
        per(transmute),
    );
}

fn main() {
    let count: usize = std::env::args().nth(1).unwrap().parse().unwrap();
    let rounds: usize = std::env::args().nth(2).unwrap().parse().unwrap();
    let mut state = 0x2545_f491_4f6c_dd1du64;
    let mut next = move || {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        state
    };
    let dense: Vec<u8> = (0..count).map(|_| (next() % 8) as u8).collect();
    let sparse: Vec<u8> = (0..count).map(|_| [1, 4, 9, 16, 25, 36, 49, 64][(next() % 8) as usize]).collect();
    use Dense as D;
    use Sparse as S;
    compare::<Dense, DenseULE>("dense", &dense, rounds, |v| v as u8, |b| match b {
        0 => D::A, 1 => D::B, 2 => D::C, 3 => D::D, 4 => D::E, 5 => D::F, 6 => D::G, 7 => D::H,
        _ => panic!("no discriminant"),
    });
    compare::<Sparse, SparseULE>("sparse", &sparse, rounds, |v| v as u8, |b| match b {
        1 => S::A, 4 => S::B, 9 => S::C, 16 => S::D, 25 => S::E, 36 => S::F, 49 => S::G, 64 => S::H,
        _ => panic!("no discriminant"),
    });
}
RS
cd "$work"
CARGO_TARGET_DIR="$work/target" "$root/scripts/cargo-local" build --release -q
"$work/target/release/bench-enum" "$count" "$rounds"
