//! Writes a small table of stations as bytes, validates those bytes with the
//! derived validators and reads the records back in place; then does the same
//! for ordinary types whose unaligned companions `#[make_ule]` and
//! `#[make_varule]` generate, and shows what happens to bytes that are not a
//! valid record. The station records are written stamped: a header that
//! names their layout, which a reader checks before it reads them.

use std::borrow::Cow;

use tessom::ule::{AsULE, CharULE, UleError, VarULE, ULE};
use tessom::layout::{read_stamped, write_stamped, Layout};
use tessom::{Tessom, VarTessom, VarTessomSlice};
use tessom_derive::{make_ule, make_varule, VarULE, ULE};

/// A reading as stored: fixed-size, unaligned, every field checked.
#[derive(Copy, Clone, PartialEq, Eq, Debug, ULE)]
#[repr(C, packed)]
struct ReadingULE {
    station: <u16 as AsULE>::ULE,
    celsius_tenths: <i32 as AsULE>::ULE,
    grade: CharULE,
    calibrated: bool,
}

/// A station as stored: a sized header followed by its name.
#[derive(VarULE)]
#[repr(C, packed)]
struct StationULE {
    id: <u16 as AsULE>::ULE,
    altitude_m: <u32 as AsULE>::ULE,
    name: str,
}

/// What an observation measured; stored as one validated byte.
#[make_ule(QuantityULE)]
#[tessom::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Quantity {
    Temperature = 1,
    Pressure = 2,
    Wind = 0x10,
}

/// An ordinary struct; `ObservationULE` is its packed, unaligned form, which
/// sorts like the struct itself.
#[make_ule(ObservationULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Observation {
    station: u16,
    quantity: Quantity,
    value: i32,
}

/// An ordinary struct with text of any length; `StationRecordULE` is its
/// variable-size companion, which is read in place and turned back into a
/// `StationRecord` that borrows its text from the bytes.
#[make_varule(StationRecordULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct StationRecord<'a> {
    id: u16,
    name: Cow<'a, str>,
    aliases: VarTessom<'a, str>,
}

struct Reading {
    station: u16,
    celsius_tenths: i32,
    grade: char,
    calibrated: bool,
}

impl Reading {
    fn to_ule(&self) -> ReadingULE {
        ReadingULE {
            station: self.station.to_unaligned(),
            celsius_tenths: self.celsius_tenths.to_unaligned(),
            grade: self.grade.to_unaligned(),
            calibrated: self.calibrated,
        }
    }
}

fn station_bytes(id: u16, altitude_m: u32, name: &str) -> Vec<u8> {
    [&id.to_le_bytes()[..], &altitude_m.to_le_bytes(), name.as_bytes()].concat()
}

fn main() -> Result<(), Box<dyn std::error::Error>> {
    let readings = [
        Reading { station: 1, celsius_tenths: 215, grade: 'A', calibrated: true },
        Reading { station: 2, celsius_tenths: -48, grade: 'Ø', calibrated: false },
    ];
    let stored: Vec<ReadingULE> = readings.iter().map(Reading::to_ule).collect();
    let bytes = ReadingULE::slice_as_bytes(&stored).to_vec();
    println!("{} readings encoded as {} bytes: {bytes:02x?}", stored.len(), bytes.len());

    for reading in ReadingULE::parse_bytes_to_slice(&bytes)? {
        println!(
            "  station {}: {:.1} °C, grade {}, calibrated: {}",
            u16::from_unaligned(reading.station),
            f64::from(i32::from_unaligned(reading.celsius_tenths)) / 10.0,
            char::from_unaligned(reading.grade),
            reading.calibrated,
        );
    }

    let station = station_bytes(1, 3_454, "Jungfraujoch");
    let view = StationULE::parse_bytes(&station)?;
    println!(
        "station {} at {} m: {} ({} bytes, read in place)",
        u16::from_unaligned(view.id),
        u32::from_unaligned(view.altitude_m),
        &view.name,
        view.as_bytes().len(),
    );

    let observations: Tessom<Observation> = [
        Observation { station: 2, quantity: Quantity::Wind, value: 14 },
        Observation { station: 1, quantity: Quantity::Pressure, value: 1_013 },
        Observation { station: 1, quantity: Quantity::Temperature, value: -3 },
    ]
    .into_iter()
    .collect();
    let observation_bytes = observations.as_bytes().to_vec();
    println!("{} observations in {} bytes: {observation_bytes:02x?}", observations.len(), observation_bytes.len());
    let read_back = Tessom::<Observation>::try_from_bytes(&observation_bytes)?;
    let mut sorted: Vec<ObservationULE> = read_back.as_ule_slice().to_vec();
    sorted.sort();
    for observation in &sorted {
        println!("  {observation:?}");
    }
    println!("  {:?} from byte 0x10, {:?} from byte 3", Quantity::new_from_u8(0x10), Quantity::new_from_u8(3));

    let records = vec![
        StationRecord { id: 7, name: Cow::Borrowed("Summit"), aliases: VarTessom::from(&["Top", "Peak"][..]) },
        StationRecord { id: 3, name: Cow::Borrowed("Harbour"), aliases: VarTessom::new() },
    ];
    let record_file = write_stamped(&VarTessom::<StationRecordULE>::from(&records));
    let record_bytes = record_file[24..].to_vec();
    println!("{} station records in {} bytes: {record_bytes:02x?}", records.len(), record_bytes.len());
    println!(
        "  stamped for layout {:#018x}: {}",
        <VarTessomSlice<StationRecordULE> as Layout>::FINGERPRINT,
        <VarTessomSlice<StationRecordULE> as Layout>::LAYOUT
    );
    let stored = read_stamped::<VarTessomSlice<StationRecordULE>>(&record_file)?;
    let mut by_id: Vec<&StationRecordULE> = stored.iter().collect();
    by_id.sort();
    for record in by_id {
        let rebuilt = StationRecord::from(record);
        let borrowed = matches!(rebuilt.name, Cow::Borrowed(_)) && rebuilt.aliases.is_borrowed();
        println!("  {record:?} (rebuilt without copying: {borrowed})");
    }
    let first_record: Vec<u8> = stored.get(0).map_or(Vec::new(), |record| record.as_bytes().to_vec());

    let mut corrupted = bytes.clone();
    corrupted[9] = 2; // `calibrated` of the first reading
    report("a truncated reading", ReadingULE::validate_bytes(&bytes[..bytes.len() - 1]));
    report("a reading whose flag is 2", ReadingULE::validate_bytes(&corrupted));
    report("a station name that is not UTF-8", StationULE::validate_bytes(&[1, 0, 0, 0, 0, 0, 0xff]));
    report("a station shorter than its header", StationULE::validate_bytes(&station[..3]));
    let mut bad_quantity = observation_bytes.clone();
    bad_quantity[2] = 3; // no Quantity has discriminant 3
    report("an observation of an unknown quantity", ObservationULE::validate_bytes(&bad_quantity));
    report("a station record cut short", StationRecordULE::validate_bytes(&first_record[..first_record.len() - 1]));
    let mut bad_name = first_record.clone();
    bad_name[2 + 2 * 3] = 0xff; // after the id and the index of two fields: the name
    report("a station record whose name is not UTF-8", StationRecordULE::validate_bytes(&bad_name));
    match read_stamped::<VarTessomSlice<StationULE>>(&record_file) {
        Ok(_) => println!("accepted station records read as stations, which should have been refused"),
        Err(error) => println!("rejected station records read as stations: {error}"),
    }
    Ok(())
}

fn report(what: &str, result: Result<(), UleError>) {
    match result {
        Ok(()) => println!("accepted {what}, which should have been refused"),
        Err(error) => println!("rejected {what}: {error}"),
    }
}
