//! Adding strings to a `VarTessom<str, Index32>` of 100,000 of them, each
//! way the runtime offers, side by side: the ways alternate within every
//! round (the order reversed every other round), and the table gives the
//! median of the rounds with the first and third quartile.
//!
//! `edit-speed [ROUNDS]`.

use std::hint::black_box;
use std::time::{Duration, Instant};

use tessom::vecs::Index32;
use tessom::{VarTessom, VarTessomBuilder};

type Names = VarTessom<'static, str, Index32>;

const COUNT: usize = 100_000;
/// Appends timed one after the other on the same container, for a figure
/// per append that includes the allocation growing now and then.
const APPENDS: usize = 200;

fn names() -> Vec<String> {
    (0..COUNT)
        .map(|i| format!("name {i:06} of a place, {}", ["Ålesund", "Oslo", "Bergen"][i % 3]))
        .collect()
}

/// One way of doing something, timed over `per_op` operations per call.
struct Phase {
    name: &'static str,
    per_op: usize,
    run: Box<dyn Fn() -> Duration>,
    samples: Vec<f64>,
}

fn append_phases(names: &'static [String]) -> Vec<Phase> {
    let base: &'static Names = Box::leak(Box::new(VarTessom::try_from_slice(names).unwrap()));
    let extra = "one more name of a place, Trondheim";
    let phase = |name, per_op, run: Box<dyn Fn() -> Duration>| Phase {
        name,
        per_op,
        run,
        samples: Vec::new(),
    };
    vec![
        // What appending took before the containers could be edited: the
        // values read out and encoded again with the new one.
        phase(
            "append one: re-encode all",
            APPENDS / 10,
            Box::new(move || {
                let mut names = base.clone();
                let start = Instant::now();
                for _ in 0..APPENDS / 10 {
                    let mut values: Vec<&str> = names.iter().collect();
                    values.push(extra);
                    names = VarTessom::try_from_slice(&values).unwrap();
                }
                let took = start.elapsed();
                black_box(names);
                took
            }),
        ),
        phase(
            "append one: push",
            APPENDS,
            Box::new(move || {
                let mut names = base.clone();
                let start = Instant::now();
                for _ in 0..APPENDS {
                    names.push(black_box(extra));
                }
                let took = start.elapsed();
                black_box(names);
                took
            }),
        ),
        phase(
            "append one: extend",
            APPENDS,
            Box::new(move || {
                let mut names = base.clone();
                let start = Instant::now();
                for _ in 0..APPENDS {
                    names.extend([black_box(extra)]);
                }
                let took = start.elapsed();
                black_box(names);
                took
            }),
        ),
        phase(
            "append 1,000: extend",
            1,
            Box::new(move || {
                let mut names = base.clone();
                let start = Instant::now();
                names.extend((0..1000).map(|_| black_box(extra)));
                let took = start.elapsed();
                black_box(names);
                took
            }),
        ),
        // One at a time: a loop of pushes moves all the data each time,
        // the builder writes each value once.
        phase(
            "build 10,000: push each",
            1,
            Box::new(move || {
                let start = Instant::now();
                let mut built = Names::new();
                for name in &names[..10_000] {
                    built.push(name.as_str());
                }
                let took = start.elapsed();
                black_box(built);
                took
            }),
        ),
        phase(
            "build 10,000: builder",
            1,
            Box::new(move || {
                let start = Instant::now();
                let mut builder = VarTessomBuilder::<str, Index32>::new();
                for name in &names[..10_000] {
                    builder.push(name.as_str());
                }
                let built = builder.finish();
                let took = start.elapsed();
                black_box(built);
                took
            }),
        ),
        phase(
            "build 100,000: collect",
            1,
            Box::new(move || {
                let start = Instant::now();
                let built: Names = names.iter().map(String::as_str).collect();
                let took = start.elapsed();
                black_box(built);
                took
            }),
        ),
        phase(
            "build 100,000: builder",
            1,
            Box::new(move || {
                let start = Instant::now();
                let mut builder = VarTessomBuilder::<str, Index32>::new();
                for name in names {
                    builder.push(name.as_str());
                }
                let built = builder.finish();
                let took = start.elapsed();
                black_box(built);
                took
            }),
        ),
    ]
}

fn quartiles(samples: &[f64]) -> (f64, f64, f64) {
    let mut sorted = samples.to_vec();
    sorted.sort_by(f64::total_cmp);
    let at = |q: f64| sorted[((sorted.len() - 1) as f64 * q).round() as usize];
    (at(0.25), at(0.5), at(0.75))
}

fn main() {
    let rounds: usize = std::env::args().nth(1).map_or(15, |n| n.parse().unwrap());
    let names: &'static [String] = Box::leak(names().into_boxed_slice());
    let mut phases = append_phases(names);
    // One unrecorded round first, then the recorded ones.
    for round in 0..=rounds {
        let order: Vec<usize> = if round % 2 == 0 {
            (0..phases.len()).collect()
        } else {
            (0..phases.len()).rev().collect()
        };
        for i in order {
            let took = (phases[i].run)();
            if round > 0 {
                let per_op = took.as_secs_f64() * 1e6 / phases[i].per_op as f64;
                phases[i].samples.push(per_op);
            }
        }
    }
    println!("{COUNT} strings of about 30 bytes, VarTessom<str, Index32>; {rounds} rounds");
    println!("| operation | µs per operation, median [q1, q3] |");
    println!("|---|---|");
    for phase in &phases {
        let (q1, median, q3) = quartiles(&phase.samples);
        println!("| {} | {median:.1} [{q1:.1}, {q3:.1}] |", phase.name);
    }
}
