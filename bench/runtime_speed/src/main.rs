//! The same records validated, read and encoded by tessom, by bincode with
//! serde and by rkyv with its validation, side by side in one process.
//!
//! `runtime-speed [ROUNDS [PHASE [LIBRARY]]]` runs ROUNDS rounds (default 7)
//! of the phases whose name contains PHASE, for LIBRARY (all by default; one
//! phase of one library is what a profile wants), and prints one line per measurement
//! (`sample<TAB>round<TAB>phase<TAB>library<TAB>ns`), then the table of
//! this process. `runtime-speed --summarize FILE...` reads
//! the samples of several processes and prints their table. In each round
//! every phase runs once for every library, in an order that reverses every
//! other round, so that a slow stretch of a shared machine hits all three.

use std::borrow::Cow;
use std::collections::BTreeMap;
use std::hint::black_box;
use std::time::Instant;

use bytecheck::CheckBytes;
use rkyv::ser::serializers::{AlignedSerializer, AllocScratch, CompositeSerializer, FallbackScratch, HeapScratch};
use rkyv::ser::Serializer as _;
use rkyv::{AlignedVec, Infallible};
use tessom::ule::{EncodeAsVarULE, VarULE};
use tessom::vecs::Index32;
use tessom::{make_varule, VarTessom, VarTessomSlice};

const RECORDS: usize = 100_000;

#[make_varule(RecordULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Record<'a> {
    id: u32,
    grade: char,
    name: Cow<'a, str>,
    tags: VarTessom<'a, str>,
}

/// The same record as plain borrowed data: nothing is built before it is
/// encoded (`tags` is a list field, stored as `Record`'s `VarTessom<str>` is).
#[make_varule(PlainRecordULE)]
#[tessom::skip_derive(Ord)]
pub struct PlainRecord<'a> {
    id: u32,
    grade: char,
    name: &'a str,
    tags: Vec<&'a str>,
}

/// bincode's side of the same plain data.
#[derive(serde::Serialize)]
struct PlainSerdeRecord<'a> {
    id: u32,
    grade: char,
    name: &'a str,
    tags: Vec<&'a str>,
}

#[derive(serde::Serialize)]
struct SerdeRecord {
    id: u32,
    grade: char,
    name: String,
    tags: Vec<String>,
}

/// What a reader of bincode's bytes gets without copying the text.
#[derive(serde::Deserialize)]
struct SerdeRecordRef<'a> {
    id: u32,
    grade: char,
    #[serde(borrow)]
    name: &'a str,
    #[serde(borrow)]
    tags: Vec<&'a str>,
}

#[derive(rkyv::Archive, rkyv::Serialize)]
#[archive_attr(derive(CheckBytes))]
struct RkyvRecord {
    id: u32,
    grade: char,
    name: String,
    tags: Vec<String>,
}

/// The records, in each library's own in-memory form.
struct Data {
    ours: Vec<Record<'static>>,
    serde: Vec<SerdeRecord>,
    rkyv: Vec<RkyvRecord>,
    /// The records as `&str` and `Vec<&str>`, for ours and for bincode.
    plain_ours: Vec<PlainRecord<'static>>,
    plain_serde: Vec<PlainSerdeRecord<'static>>,
    ours_bytes: Vec<u8>,
    /// The same bytes stamped, without and with a CRC-32.
    stamped: Vec<u8>,
    stamped_crc: Vec<u8>,
    bincode_bytes: Vec<u8>,
    rkyv_bytes: AlignedVec,
    /// Positions for the random lookups.
    lookups: Vec<usize>,
}

/// splitmix64: deterministic, so every run measures the same records.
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
}

fn make_data() -> Data {
    const GRADES: &[char] = &['A', 'B', 'C', 'D', 'E', 'F', 'é', 'Ω'];
    const FIRST: &[&str] = &["Ada", "Grace", "Edsger", "Barbara", "Ken", "Søren", "Niklaus", "Frances"];
    const LAST: &[&str] = &["Lovelace", "Hopper", "Dijkstra", "Liskov", "Thompson", "Kierkegaard", "Wirth", "Allen"];
    const TAGS: &[&str] = &["new", "vip", "eu", "us", "sale", "x", "ü", "gold", "beta", "ops"];
    let mut rng = Rng(16);
    let mut plain = Vec::with_capacity(RECORDS);
    for i in 0..RECORDS {
        // About 35 bytes: two names and a street number.
        let name = format!(
            "{} {} of {} Street {:05}",
            FIRST[rng.below(FIRST.len())],
            LAST[rng.below(LAST.len())],
            LAST[rng.below(LAST.len())],
            rng.below(100_000)
        );
        let tags: Vec<String> = (0..1 + rng.below(3)).map(|_| TAGS[rng.below(TAGS.len())].to_string()).collect();
        plain.push((i as u32 * 7 + 3, GRADES[rng.below(GRADES.len())], name, tags));
    }
    let ours: Vec<Record<'static>> = plain
        .iter()
        .map(|(id, grade, name, tags)| Record {
            id: *id,
            grade: *grade,
            name: Cow::Owned(name.clone()),
            tags: VarTessom::from(tags),
        })
        .collect();
    let serde: Vec<SerdeRecord> = plain
        .iter()
        .map(|(id, grade, name, tags)| SerdeRecord { id: *id, grade: *grade, name: name.clone(), tags: tags.clone() })
        .collect();
    // Plain data borrows: the strings live as long as the process.
    let leaked: &'static [(u32, char, String, Vec<String>)] = plain.clone().leak();
    let plain_ours: Vec<PlainRecord<'static>> = leaked
        .iter()
        .map(|(id, grade, name, tags)| PlainRecord { id: *id, grade: *grade, name, tags: tags.iter().map(String::as_str).collect() })
        .collect();
    let plain_serde: Vec<PlainSerdeRecord<'static>> = leaked
        .iter()
        .map(|(id, grade, name, tags)| PlainSerdeRecord { id: *id, grade: *grade, name, tags: tags.iter().map(String::as_str).collect() })
        .collect();
    let rkyv: Vec<RkyvRecord> = plain
        .into_iter()
        .map(|(id, grade, name, tags)| RkyvRecord { id, grade, name, tags })
        .collect();
    let ours_bytes = encode_set_ours(&ours).as_bytes().to_vec();
    let bincode_bytes = encode_set_bincode(&serde);
    let rkyv_bytes = encode_set_rkyv(&rkyv);
    let lookups = (0..RECORDS).map(|_| rng.below(RECORDS)).collect();
    let view = encode_set_ours(&ours);
    let stamped = tessom::layout::write_stamped(&view);
    let stamped_crc = tessom::layout::StampOptions::new().checksum(true).write(&view);
    Data { ours, serde, rkyv, plain_ours, plain_serde, ours_bytes, stamped, stamped_crc, bincode_bytes, rkyv_bytes, lookups }
}

// What every reader adds up, so that all three are seen to read the same
// values: every field, the text through its length and first byte.
fn fold(sum: u64, id: u32, grade: char, name: &str, tags: impl Iterator<Item = usize>) -> u64 {
    let mut sum = sum
        .wrapping_add(u64::from(id))
        .wrapping_add(u64::from(grade))
        .wrapping_add(name.len() as u64)
        .wrapping_add(u64::from(name.as_bytes().first().copied().unwrap_or(0)));
    for tag in tags {
        sum = sum.wrapping_add(tag as u64 + 1);
    }
    sum
}

fn sum_ours(records: &VarTessomSlice<RecordULE, Index32>) -> u64 {
    records.iter().fold(0, |sum, r| {
        let id = <u32 as tessom::ule::AsULE>::from_unaligned(r.id);
        let grade = <char as tessom::ule::AsULE>::from_unaligned(r.grade);
        fold(sum, id, grade, r.name(), r.tags().iter().map(str::len))
    })
}

fn read_ours(bytes: &[u8]) -> u64 {
    sum_ours(VarTessomSlice::<RecordULE, Index32>::parse_bytes(bytes).unwrap())
}

fn read_ours_unchecked(bytes: &[u8]) -> u64 {
    // SAFETY: the bytes were validated when the data was made.
    sum_ours(unsafe { VarTessomSlice::<RecordULE, Index32>::from_bytes_unchecked(bytes) })
}

fn validate_ours(bytes: &[u8]) -> u64 {
    VarTessomSlice::<RecordULE, Index32>::parse_bytes(bytes).unwrap().len() as u64
}

fn read_stamped_ours(bytes: &[u8]) -> u64 {
    tessom::layout::read_stamped::<VarTessomSlice<RecordULE, Index32>>(bytes).map_or(0, |records| records.len() as u64)
}

fn read_bincode(bytes: &[u8]) -> u64 {
    let records: Vec<SerdeRecordRef<'_>> = bincode::deserialize(bytes).unwrap();
    records.iter().fold(0, |sum, r| fold(sum, r.id, r.grade, r.name, r.tags.iter().map(|t| t.len())))
}

fn sum_rkyv(records: &rkyv::vec::ArchivedVec<ArchivedRkyvRecord>) -> u64 {
    records.iter().fold(0, |sum, r| {
        let grade = char::from(r.grade);
        fold(sum, u32::from(r.id), grade, r.name.as_str(), r.tags.iter().map(|t| t.len()))
    })
}

fn read_rkyv(bytes: &[u8]) -> u64 {
    sum_rkyv(rkyv::check_archived_root::<Vec<RkyvRecord>>(bytes).unwrap())
}

fn read_rkyv_unchecked(bytes: &[u8]) -> u64 {
    // SAFETY: the bytes were validated when the data was made.
    sum_rkyv(unsafe { rkyv::archived_root::<Vec<RkyvRecord>>(bytes) })
}

fn validate_rkyv(bytes: &[u8]) -> u64 {
    rkyv::check_archived_root::<Vec<RkyvRecord>>(bytes).unwrap().len() as u64
}

fn encode_set_ours(records: &[Record<'_>]) -> VarTessom<'static, RecordULE, Index32> {
    VarTessom::from(records)
}

/// The bytes `encode_set_ours` writes, written by hand for these records
/// alone: what an encoder that knows the layout costs. One pass for the
/// length, then each record appended in turn, its end put in the index.
fn encode_set_by_hand(records: &[Record<'_>]) -> Vec<u8> {
    // A record: id (4) | grade (3) | tail: count 2, two ends (u16 each) |
    // name | tags (the bytes of a VarTessom<str>).
    const FIXED: usize = 4 + 3 + 3 * 2;
    let data_len: usize = records.iter().map(|r| FIXED + r.name.len() + r.tags.as_bytes().len()).sum();
    let header = 4 * (records.len() + 1);
    let mut out = Vec::with_capacity(header + data_len);
    out.extend_from_slice(&(records.len() as u32).to_le_bytes());
    out.resize(header, 0);
    for (i, r) in records.iter().enumerate() {
        let (name, tags) = (r.name.as_bytes(), r.tags.as_bytes());
        out.extend_from_slice(&r.id.to_le_bytes());
        out.extend_from_slice(&(r.grade as u32).to_le_bytes()[..3]);
        let (name_end, tags_end) = (name.len() as u16, (name.len() + tags.len()) as u16);
        for word in [2, name_end, tags_end] {
            out.extend_from_slice(&word.to_le_bytes());
        }
        out.extend_from_slice(name);
        out.extend_from_slice(tags);
        let end = (out.len() - header) as u32;
        out[4 * (i + 1)..4 * (i + 2)].copy_from_slice(&end.to_le_bytes());
    }
    out
}

fn encode_plain_ours(records: &[PlainRecord<'_>]) -> VarTessom<'static, PlainRecordULE, Index32> {
    VarTessom::from(records)
}

fn encode_plain_bincode(records: &[PlainSerdeRecord<'_>]) -> Vec<u8> {
    bincode::serialize(records).unwrap()
}

fn encode_set_bincode(records: &[SerdeRecord]) -> Vec<u8> {
    bincode::serialize(records).unwrap()
}

fn encode_set_rkyv(records: &Vec<RkyvRecord>) -> AlignedVec {
    rkyv::to_bytes::<_, 4096>(records).unwrap()
}

fn encode_each_ours(records: &[Record<'_>]) -> u64 {
    let mut buf = Vec::new();
    let mut total = 0;
    for r in records {
        let len = EncodeAsVarULE::<RecordULE>::encode_var_ule_len(r);
        // The writer fills a slice: the buffer grows to the longest record
        // once, and each record is written over the start of it.
        if buf.len() < len {
            buf.resize(len, 0);
        }
        let out = &mut buf[..len];
        r.encode_var_ule_write(out);
        total += black_box(out).len() as u64;
    }
    total
}

fn append_each_ours(records: &[Record<'_>]) -> u64 {
    let mut buf = Vec::new();
    let mut total = 0;
    for r in records {
        buf.clear();
        let range = tessom::ule::encode_varule_append::<_, RecordULE>(r, &mut buf);
        total += black_box(&buf[range]).len() as u64;
    }
    total
}

fn encode_each_bincode(records: &[SerdeRecord]) -> u64 {
    let mut buf = Vec::new();
    let mut total = 0;
    for r in records {
        buf.clear();
        bincode::serialize_into(&mut buf, r).unwrap();
        total += black_box(&buf).len() as u64;
    }
    total
}

type RkyvScratch = FallbackScratch<HeapScratch<4096>, AllocScratch>;

fn encode_each_rkyv(records: &[RkyvRecord]) -> u64 {
    let mut buf = AlignedVec::new();
    let mut scratch = Some(RkyvScratch::default());
    let mut total = 0;
    for r in records {
        buf.clear();
        let mut serializer =
            CompositeSerializer::new(AlignedSerializer::new(&mut buf), scratch.take().unwrap(), Infallible);
        serializer.serialize_value(r).unwrap();
        let (_, kept, _) = serializer.into_components();
        scratch = Some(kept);
        total += black_box(&buf).len() as u64;
    }
    total
}

// The lookups read views made once: what they measure is the reach into the
// bytes, not a validation spread over them.
fn ours_view(data: &Data) -> &VarTessomSlice<RecordULE, Index32> {
    // SAFETY: the bytes were validated when the data was made.
    unsafe { VarTessomSlice::from_bytes_unchecked(&data.ours_bytes) }
}

fn rkyv_view(data: &Data) -> &rkyv::vec::ArchivedVec<ArchivedRkyvRecord> {
    // SAFETY: the bytes were validated when the data was made.
    unsafe { rkyv::archived_root::<Vec<RkyvRecord>>(&data.rkyv_bytes) }
}

fn lookup_id_ours(data: &Data) -> u64 {
    let records = ours_view(data);
    data.lookups
        .iter()
        .map(|&i| u64::from(<u32 as tessom::ule::AsULE>::from_unaligned(records.get(i).unwrap().id)))
        .sum()
}

fn lookup_name_ours(data: &Data) -> u64 {
    let records = ours_view(data);
    data.lookups.iter().map(|&i| records.get(i).unwrap().name().len() as u64).sum()
}

fn lookup_id_rkyv(data: &Data) -> u64 {
    let records = rkyv_view(data);
    data.lookups.iter().map(|&i| u64::from(u32::from(records[i].id))).sum()
}

fn lookup_name_rkyv(data: &Data) -> u64 {
    let records = rkyv_view(data);
    data.lookups.iter().map(|&i| records[i].name.len() as u64).sum()
}

const OURS: &str = "tessom";
const BINCODE: &str = "bincode";
const RKYV: &str = "rkyv";
/// A hand-written encoder of our own bytes, where one is the yardstick.
const BY_HAND: &str = "by hand";
const LIBRARIES: [&str; 4] = [OURS, BINCODE, RKYV, BY_HAND];

/// One row of the table: for each library that takes part, what it runs.
struct Phase {
    name: &'static str,
    /// What bincode's and rkyv's side is, for the table.
    note: &'static str,
    runs: Vec<(&'static str, Box<dyn Fn(&Data) -> u64>)>,
    /// Phases whose lookups touch one record each time are timed per lookup.
    lookups: bool,
}

fn phases() -> Vec<Phase> {
    fn run(f: impl Fn(&Data) -> u64 + 'static) -> Box<dyn Fn(&Data) -> u64> {
        Box::new(f)
    }
    vec![
        Phase {
            name: "validate, then read every field",
            note: "bincode: borrowed deserialize; rkyv: check_archived_root",
            runs: vec![
                (OURS, run(|d| read_ours(&d.ours_bytes))),
                (BINCODE, run(|d| read_bincode(&d.bincode_bytes))),
                (RKYV, run(|d| read_rkyv(&d.rkyv_bytes))),
            ],
            lookups: false,
        },
        Phase {
            name: "validate only",
            note: "",
            runs: vec![
                (OURS, run(|d| validate_ours(&d.ours_bytes))),
                (RKYV, run(|d| validate_rkyv(&d.rkyv_bytes))),
            ],
            lookups: false,
        },
        Phase {
            name: "stamped: check the header, then validate",
            note: "ours: tessom::layout::read_stamped",
            runs: vec![(OURS, run(|d| read_stamped_ours(&d.stamped)))],
            lookups: false,
        },
        Phase {
            name: "stamped with a CRC-32: check, checksum, validate",
            note: "",
            runs: vec![(OURS, run(|d| read_stamped_ours(&d.stamped_crc)))],
            lookups: false,
        },
        Phase {
            name: "the CRC-32 of the bytes alone",
            note: "crc32fast",
            runs: vec![(OURS, run(|d| u64::from(crc32fast::hash(&d.ours_bytes))))],
            lookups: false,
        },
        Phase {
            name: "encode the whole set as one container",
            note: "ours: VarTessom<RecordULE, Index32>; by hand: the same bytes by an encoder of this layout alone",
            runs: vec![
                (OURS, run(|d| encode_set_ours(&d.ours).as_bytes().len() as u64)),
                (BINCODE, run(|d| encode_set_bincode(&d.serde).len() as u64)),
                (RKYV, run(|d| encode_set_rkyv(&d.rkyv).len() as u64)),
                (BY_HAND, run(|d| encode_set_by_hand(&d.ours).len() as u64)),
            ],
            lookups: false,
        },
        Phase {
            name: "encode the whole set from plain data",
            note: "name: &str, tags: Vec<&str>; ours a #[make_varule] with a list field, the same bytes",
            runs: vec![
                (OURS, run(|d| encode_plain_ours(&d.plain_ours).as_bytes().len() as u64)),
                (BINCODE, run(|d| encode_plain_bincode(&d.plain_serde).len() as u64)),
            ],
            lookups: false,
        },
        Phase {
            name: "encode one record into a reused buffer",
            note: "",
            runs: vec![
                (OURS, run(|d| encode_each_ours(&d.ours))),
                (BINCODE, run(|d| encode_each_bincode(&d.serde))),
                (RKYV, run(|d| encode_each_rkyv(&d.rkyv))),
            ],
            lookups: false,
        },
        Phase {
            name: "append one record to a cleared Vec",
            note: "ours: encode_varule_append, which writes into the spare capacity",
            runs: vec![
                (OURS, run(|d| append_each_ours(&d.ours))),
                (BINCODE, run(|d| encode_each_bincode(&d.serde))),
                (RKYV, run(|d| encode_each_rkyv(&d.rkyv))),
            ],
            lookups: false,
        },
        Phase {
            name: "read every field, unchecked",
            note: "",
            runs: vec![
                (OURS, run(|d| read_ours_unchecked(&d.ours_bytes))),
                (RKYV, run(|d| read_rkyv_unchecked(&d.rkyv_bytes))),
            ],
            lookups: false,
        },
        Phase {
            name: "random lookup of the id",
            note: "",
            runs: vec![(OURS, run(lookup_id_ours)), (RKYV, run(lookup_id_rkyv))],
            lookups: true,
        },
        Phase {
            name: "random lookup of the name",
            note: "",
            runs: vec![(OURS, run(lookup_name_ours)), (RKYV, run(lookup_name_rkyv))],
            lookups: true,
        },
    ]
}

/// Before anything is timed: every library reads the same values, and the
/// encodings that the timed runs make are the ones read.
fn check_agreement(data: &Data) {
    let sums = [
        read_ours(&data.ours_bytes),
        read_bincode(&data.bincode_bytes),
        read_rkyv(&data.rkyv_bytes),
        read_ours_unchecked(&data.ours_bytes),
        read_rkyv_unchecked(&data.rkyv_bytes),
    ];
    assert!(sums.iter().all(|&s| s == sums[0]), "the libraries read different sums: {sums:?}");
    assert_eq!(lookup_id_ours(data), lookup_id_rkyv(data), "id lookups differ");
    assert_eq!(lookup_name_ours(data), lookup_name_rkyv(data), "name lookups differ");
    assert_eq!(encode_set_ours(&data.ours).as_bytes(), &data.ours_bytes[..]);
    assert_eq!(encode_set_by_hand(&data.ours), data.ours_bytes, "the hand-written encoder writes other bytes");
    assert_eq!(encode_plain_ours(&data.plain_ours).as_bytes(), &data.ours_bytes[..], "plain data encodes otherwise");
    assert_eq!(encode_plain_bincode(&data.plain_serde), data.bincode_bytes, "bincode encodes plain data otherwise");
    let each: u64 = data.ours.iter().map(|r| EncodeAsVarULE::<RecordULE>::encode_var_ule_len(r) as u64).sum();
    assert_eq!(encode_each_ours(&data.ours), each);
    assert_eq!(append_each_ours(&data.ours), each);
    let records = VarTessomSlice::<RecordULE, Index32>::parse_bytes(&data.ours_bytes).unwrap();
    assert!(records.iter().map(Record::from).eq(data.ours.iter().cloned()), "records do not read back");
    println!(
        "# {RECORDS} records, all three read sum {}; bytes: tessom {}, bincode {}, rkyv {}",
        sums[0],
        data.ours_bytes.len(),
        data.bincode_bytes.len(),
        data.rkyv_bytes.len()
    );
}

type Samples = BTreeMap<(String, String), Vec<(u32, f64)>>;

fn measure(rounds: u32, only: &str, library_only: &str) -> Samples {
    let data = make_data();
    check_agreement(&data);
    let mut phases: Vec<Phase> = phases().into_iter().filter(|p| p.name.contains(only)).collect();
    for phase in &mut phases {
        phase.runs.retain(|(library, _)| library.contains(library_only));
    }
    let mut samples = Samples::new();
    // One round unrecorded, to fault the buffers in and settle the clocks.
    for round in 0..=rounds {
        for phase in &phases {
            let mut order: Vec<_> = phase.runs.iter().collect();
            if round % 2 == 1 {
                order.reverse();
            }
            for (library, f) in order {
                let start = Instant::now();
                black_box(f(black_box(&data)));
                let ns = start.elapsed().as_nanos() as f64;
                let per = if phase.lookups { data.lookups.len() } else { RECORDS };
                if round > 0 {
                    let ns = ns / per as f64;
                    println!("sample\t{round}\t{}\t{library}\t{ns:.3}", phase.name);
                    samples.entry((phase.name.to_string(), library.to_string())).or_default().push((round, ns));
                }
            }
        }
    }
    samples
}

fn quantile(sorted: &[f64], q: f64) -> f64 {
    let pos = q * (sorted.len() - 1) as f64;
    let (lo, hi) = (pos.floor() as usize, pos.ceil() as usize);
    sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - lo as f64)
}

fn sorted(mut values: Vec<f64>) -> Vec<f64> {
    values.sort_by(f64::total_cmp);
    values
}

/// Median, and the spread as first and third quartile.
fn stats(values: Vec<f64>) -> (f64, f64, f64) {
    let v = sorted(values);
    (quantile(&v, 0.5), quantile(&v, 0.25), quantile(&v, 0.75))
}

/// Our time over theirs within each round (both ran in it, side by side):
/// the quartiles of those ratios.
fn round_ratios(ours: &[(u32, f64)], theirs: &[(u32, f64)]) -> Option<(f64, f64)> {
    let theirs: BTreeMap<u32, f64> = theirs.iter().copied().collect();
    let ratios: Vec<f64> = ours.iter().filter_map(|(round, ns)| theirs.get(round).map(|t| ns / t)).collect();
    if ratios.is_empty() {
        return None;
    }
    let r = sorted(ratios);
    Some((quantile(&r, 0.25), quantile(&r, 0.75)))
}

fn print_table(samples: &Samples) {
    let rounds = samples.values().map(Vec::len).max().unwrap_or(0);
    println!();
    println!("ns per record (per lookup for lookups); median [first–third quartile] of {rounds} rounds;");
    println!("ratio = tessom / theirs: of the medians, and [quartiles of the per-round ratios]");
    println!();
    println!("| phase | tessom | bincode | rkyv 0.7 | by hand | vs bincode | vs rkyv | vs by hand |");
    println!("|---|--:|--:|--:|--:|--:|--:|--:|");
    for phase in phases() {
        let get = |library: &str| samples.get(&(phase.name.to_string(), library.to_string()));
        let cell = |library: &str| match get(library) {
            Some(s) => {
                let (median, q1, q3) = stats(s.iter().map(|x| x.1).collect());
                format!("{median:.1} [{q1:.1}–{q3:.1}]")
            }
            None => "–".to_string(),
        };
        let ratio = |library: &str| match (get(OURS), get(library)) {
            (Some(ours), Some(theirs)) => {
                let (m_ours, _, _) = stats(ours.iter().map(|x| x.1).collect());
                let (m_theirs, _, _) = stats(theirs.iter().map(|x| x.1).collect());
                let (lo, hi) = round_ratios(ours, theirs).unwrap_or((f64::NAN, f64::NAN));
                format!("{:.2} [{lo:.2}–{hi:.2}]", m_ours / m_theirs)
            }
            _ => String::new(),
        };
        let name = if phase.note.is_empty() { phase.name.to_string() } else { format!("{} ({})", phase.name, phase.note) };
        println!(
            "| {name} | {} | {} | {} | {} | {} | {} | {} |",
            cell(OURS),
            cell(BINCODE),
            cell(RKYV),
            cell(BY_HAND),
            ratio(BINCODE),
            ratio(RKYV),
            ratio(BY_HAND)
        );
    }
}

fn summarize(files: &[String]) -> Samples {
    let mut samples = Samples::new();
    // Rounds of different processes are different rounds.
    for (p, file) in files.iter().enumerate() {
        let text = std::fs::read_to_string(file).unwrap_or_else(|e| panic!("{file}: {e}"));
        for line in text.lines() {
            let fields: Vec<&str> = line.split('\t').collect();
            if let ["sample", round, phase, library, ns] = fields[..] {
                assert!(LIBRARIES.contains(&library), "{file}: unknown library {library}");
                let round = p as u32 * 1000 + round.parse::<u32>().unwrap();
                samples
                    .entry((phase.to_string(), library.to_string()))
                    .or_default()
                    .push((round, ns.parse().unwrap()));
            }
        }
    }
    samples
}

fn main() {
    let args: Vec<String> = std::env::args().skip(1).collect();
    if args.first().map(String::as_str) == Some("--summarize") {
        print_table(&summarize(&args[1..]));
        return;
    }
    let usage = "usage: runtime-speed [ROUNDS [PHASE [LIBRARY]]] | --summarize FILE...";
    let rounds = args.first().map_or(7, |r| r.parse().expect(usage));
    let only = args.get(1).map_or("", String::as_str);
    let library = args.get(2).map_or("", String::as_str);
    print_table(&measure(rounds, only, library));
}
