//! A table of places, the way a program would keep one: 100,000 records
//! with coordinates, a country code, a category, an optional population, a
//! name and alternate names, encoded as one container and written to a file;
//! read back from the file's bytes (validated once, then read in place),
//! looked up by id with a binary search, and by name through a map.
//!
//! The files are stamped (`tessom::layout`): a header names the layout the
//! bytes were written for, so that a program built from a changed `Place`
//! refuses last release's file instead of reading it wrong, and the table
//! carries a CRC-32 of its bytes, which catches the damage that validation
//! cannot tell from other valid bytes.
//!
//! `cargo run -p places [COUNT]`: the number of places defaults to 100,000.
//! `cargo run -p places -- --text DIR [COUNT]` writes the two files into
//! DIR, reads them back and prints every place and name in a fixed text
//! form, one per line, which scripts/read_places.py prints too.

use std::borrow::Cow;
use std::error::Error;
use std::path::Path;
use std::time::Instant;

use tessom::layout::{read_stamped, write_stamped, Layout, StampOptions};
use tessom::ule::{AsULE, VarULE};
use tessom::vecs::Index32;
use tessom::{make_ule, make_varule, TessomMap, TessomMapSlice, VarTessom, VarTessomSlice};

/// What a place is; stored as one validated byte.
#[make_ule(CategoryULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Category {
    City = 0,
    Town = 1,
    Village = 2,
    Peak = 3,
    Lake = 4,
}

/// One place. `PlaceULE` is its variable-size companion: the sized fields
/// in unaligned form, then the two strings behind one small index.
///
/// `f64` has no total order, so the companion gets no `Ord`.
#[make_varule(PlaceULE)]
#[tessom::skip_derive(Ord)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq)]
struct Place<'a> {
    id: u32,
    lat: f64,
    lon: f64,
    /// ISO 3166 alpha-2, such as `*b"NO"`.
    country: [u8; 2],
    category: Category,
    /// `None` where it is not known (not a magic 0).
    population: Option<u32>,
    name: Cow<'a, str>,
    alternate_names: VarTessom<'a, str>,
}

/// The whole table: every place, sorted by id. 100,000 places do not fit
/// the default index format (65,535 bytes of data), so the table takes
/// `Index32`.
type Table<'a> = VarTessom<'a, PlaceULE, Index32>;

/// The table as a file reads it, in place.
type TableSlice = VarTessomSlice<PlaceULE, Index32>;

/// The table is written with a checksum, which readers check.
const WITH_CHECKSUM: StampOptions = StampOptions::new().checksum(true);

/// Makes up `count` places, sorted by id, with names that are unique.
fn make_places(count: u32) -> Vec<Place<'static>> {
    const SYLLABLES: [&str; 16] = [
        "ber", "os", "lo", "gen", "tro", "heim", "vik", "sund", "fjord", "dal", "by", "stad",
        "nes", "holm", "våg", "ås",
    ];
    const COUNTRIES: [[u8; 2]; 4] = [*b"NO", *b"SE", *b"DK", *b"FI"];
    const CATEGORIES: [Category; 5] = [
        Category::City,
        Category::Town,
        Category::Village,
        Category::Peak,
        Category::Lake,
    ];
    (0..count)
        .map(|i| {
            let word = |n: u32| {
                let mut n = n as usize;
                let mut word = String::new();
                loop {
                    word.push_str(SYLLABLES[n % 16]);
                    n /= 16;
                    if n == 0 {
                        break word;
                    }
                }
            };
            let mut name = word(i);
            if let Some(first) = name.get_mut(..1) {
                first.make_ascii_uppercase();
            }
            let category = CATEGORIES[(i % 5) as usize];
            Place {
                id: 1000 + 3 * i,
                lat: 54.0 + f64::from(i % 1700) / 100.0,
                lon: 4.0 + f64::from(i % 2600) / 100.0,
                country: COUNTRIES[(i % 4) as usize],
                category,
                population: match category {
                    Category::City | Category::Town | Category::Village if i % 7 != 0 => {
                        Some(100 + i * 37 % 900_000)
                    }
                    _ => None,
                },
                name: Cow::Owned(name),
                alternate_names: (0..i % 3).map(|k| word(i * 7 + k + 1)).collect(),
            }
        })
        .collect()
}

fn show(place: &Place) -> String {
    let population = match place.population {
        Some(n) => format!("population {n}"),
        None => "population unknown".to_string(),
    };
    format!(
        "#{} {} ({}, {:?}) at {:.2}, {:.2}, {population}, also called {:?}",
        place.id,
        place.name,
        String::from_utf8_lossy(&place.country),
        place.category,
        place.lat,
        place.lon,
        place.alternate_names.iter().collect::<Vec<_>>(),
    )
}

/// A place as one line of tab-separated fields; the floats as `{:?}`
/// writes them, the shortest text that reads back as the same value.
fn text_line(place: &Place) -> String {
    let population = place.population.map_or("-".to_string(), |n| n.to_string());
    let alternate_names: Vec<&str> = place.alternate_names.iter().collect();
    format!(
        "place\t{}\t{}\t{}\t{:?}\t{:?}\t{:?}\t{population}\t{}",
        place.id,
        place.name,
        String::from_utf8_lossy(&place.country),
        place.category,
        place.lat,
        place.lon,
        alternate_names.join(","),
    )
}

/// `--text DIR COUNT`: the table and the map of names written into `dir`,
/// then read back from the files and printed.
fn write_and_print_text(dir: &Path, count: u32) -> Result<(), Box<dyn Error>> {
    std::fs::create_dir_all(dir)?;
    let table = Table::try_from_slice(&make_places(count))?;
    let by_name: TessomMap<str, u32> = table
        .iter()
        .map(|p| (p.name(), u32::from_unaligned(p.id)))
        .collect();
    std::fs::write(dir.join("places.bin"), WITH_CHECKSUM.write(&table))?;
    std::fs::write(dir.join("names.bin"), write_stamped(&by_name))?;

    let bytes = std::fs::read(dir.join("places.bin"))?;
    for place in read_stamped::<TableSlice>(&bytes)?.iter() {
        println!("{}", text_line(&Place::from(place)));
    }
    let bytes = std::fs::read(dir.join("names.bin"))?;
    for (name, id) in read_stamped::<TessomMapSlice<str, u32>>(&bytes)?.iter() {
        println!("name\t{name}\t{}", u32::from_unaligned(*id));
    }
    Ok(())
}

fn main() -> Result<(), Box<dyn Error>> {
    let mut args = std::env::args().skip(1);
    let mut arg = args.next();
    let text_dir = match arg.as_deref() {
        Some("--text") => {
            let dir = args.next().ok_or("--text needs a directory")?;
            arg = args.next();
            Some(dir)
        }
        _ => None,
    };
    let count = match arg {
        Some(count) => count.parse()?,
        None => 100_000,
    };
    if let Some(dir) = text_dir {
        return write_and_print_text(Path::new(&dir), count);
    }
    let dir = std::env::temp_dir().join(format!("tessom-places-{}", std::process::id()));
    std::fs::create_dir_all(&dir)?;
    let (table_path, names_path) = (dir.join("places.bin"), dir.join("names.bin"));

    // Encode the table and write it as one file.
    let places = make_places(count);
    let started = Instant::now();
    match VarTessom::<PlaceULE>::try_from_slice(&places) {
        Ok(_) => println!("{count} places fit the default index format"),
        Err(error) => println!("with the default index format: {error}"),
    }
    let table = Table::try_from_slice(&places)?;
    let stamped = WITH_CHECKSUM.write(&table);
    std::fs::write(&table_path, &stamped)?;
    println!(
        "wrote {} places, {} bytes (a {}-byte stamp for layout {:#018x}), in {:.1?}",
        table.len(),
        stamped.len(),
        stamped.len() - table.as_bytes().len(),
        <TableSlice as Layout>::FINGERPRINT,
        started.elapsed()
    );
    drop((table, places, stamped));

    // Read it back: the stamp is checked (this layout, these bytes), then
    // one validation of the whole file, then every access is in place,
    // without copying or parsing a record.
    let bytes = std::fs::read(&table_path)?;
    let started = Instant::now();
    let table = read_stamped::<TableSlice>(&bytes)?;
    println!(
        "checked and validated {} places in {:.1?}",
        table.len(),
        started.elapsed()
    );

    // By id: the table is sorted by id, so a binary search finds a record,
    // decoding only the ids it compares.
    let id_of = |place: &PlaceULE| u32::from_unaligned(place.id);
    for id in [1000, 1000 + 3 * 4246, 1001, 1000 + 3 * count] {
        match table.binary_search_by_key(&id, id_of) {
            Ok(at) => {
                let place = Place::from(table.get(at).ok_or("found past the end")?);
                assert!(matches!(place.name, Cow::Borrowed(_)), "read in place");
                println!("id {id}: {}", show(&place));
            }
            Err(_) => println!("id {id}: no such place"),
        }
    }

    // By name: a map from each name to its id, borrowed from the table's
    // bytes while it is built, then written as a file of its own.
    let started = Instant::now();
    let by_name: TessomMap<str, u32> = table.iter().map(|p| (p.name(), id_of(p))).collect();
    std::fs::write(&names_path, write_stamped(&by_name))?;
    println!(
        "indexed {} names in {:.1?}",
        by_name.len(),
        started.elapsed()
    );

    let name_bytes = std::fs::read(&names_path)?;
    let by_name = read_stamped::<TessomMapSlice<str, u32>>(&name_bytes)?;
    for name in ["Osos", "Lodalberos", "Nowhere"] {
        let found = by_name.get_copied(name).and_then(|id| {
            let at = table.binary_search_by_key(&id, id_of).ok()?;
            table.get(at).map(Place::from)
        });
        match found {
            Some(place) => println!("{name:?}: {}", show(&place)),
            None => println!("{name:?}: no such place"),
        }
    }

    // Validation promises that every value read from the bytes is well
    // formed; it cannot tell a damaged file from another valid one: a flipped
    // letter in a name is still a name. The checksum tells.
    let mut damaged = bytes.clone();
    let at = damaged.len() - 3;
    damaged[at] ^= 1;
    assert!(TableSlice::validate_bytes(&damaged[28..]).is_ok(), "still valid bytes");
    match read_stamped::<TableSlice>(&damaged) {
        Ok(_) => return Err("a damaged table was accepted".into()),
        Err(error) => println!("a damaged table is refused: {error}"),
    }
    // A file written for another layout is refused before its bytes are
    // looked at: here the map of names read as the table.
    match read_stamped::<TableSlice>(&name_bytes) {
        Ok(_) => return Err("the names were read as places".into()),
        Err(error) => println!("the names file read as the table is refused: {error}"),
    }
    earlier_releases()?;

    std::fs::remove_dir_all(&dir)?;
    Ok(())
}

/// Last release's `Place`, as it might have been: a file that one wrote is
/// refused by this program when the layout changed, and read when only a
/// name did. (Two fields of the same type swapped are, to the layout, two
/// fields renamed: `lat` and `lon` swapped would be read.)
fn earlier_releases() -> Result<(), Box<dyn Error>> {
    macro_rules! release {
        ($release:ident, $($field:ident: $ty:ty),*) => {
            mod $release {
                use std::borrow::Cow;
                use tessom::{make_varule, VarTessom};

                #[make_varule(PlaceULE)]
                #[tessom::skip_derive(Ord)]
                #[derive(Clone, Debug, PartialEq)]
                pub(super) struct Place<'a> {
                    $(pub(super) $field: $ty,)*
                    pub(super) name: Cow<'a, str>,
                    pub(super) alternate_names: VarTessom<'a, str>,
                }
            }
        };
    }
    // This program's fields are id: u32, lat, lon: f64, country: [u8; 2],
    // category, population: Option<u32>.
    release!(without_population, id: u32, lat: f64, lon: f64, country: [u8; 2], category: super::Category);
    release!(narrow_ids, id: u16, lat: f64, lon: f64, country: [u8; 2], category: super::Category, population: Option<u32>);
    release!(population_first, id: u32, lat: f64, lon: f64, country: [u8; 2], population: Option<u32>, category: super::Category);
    release!(named_otherwise, id: u32, latitude: f64, longitude: f64, iso_country: [u8; 2], kind: super::Category, inhabitants: Option<u32>);

    macro_rules! try_reading {
        ($release:ident, $change:literal, { $($field:ident: $value:expr),* }) => {{
            let place = $release::Place {
                $($field: $value,)*
                name: Cow::Borrowed("Oslo"),
                alternate_names: VarTessom::new(),
            };
            let file = write_stamped(&VarTessom::<$release::PlaceULE, Index32>::from(&[place][..]));
            match read_stamped::<TableSlice>(&file) {
                Ok(table) => {
                    println!("{}: read, {}", $change, show(&Place::from(table.get(0).ok_or("no place")?)));
                    true
                }
                Err(error) => {
                    println!("{}: refused, {error}", $change);
                    false
                }
            }
        }};
    }
    let read = [
        try_reading!(without_population, "a release before the population field", {
            id: 7, lat: 59.9, lon: 10.7, country: *b"NO", category: Category::City
        }),
        try_reading!(narrow_ids, "a release with 16-bit ids", {
            id: 7, lat: 59.9, lon: 10.7, country: *b"NO", category: Category::City, population: None
        }),
        try_reading!(population_first, "a release that stored the population before the category", {
            id: 7, lat: 59.9, lon: 10.7, country: *b"NO", population: None, category: Category::City
        }),
        try_reading!(named_otherwise, "a release with other field names", {
            id: 7, latitude: 59.9, longitude: 10.7, iso_country: *b"NO", kind: Category::City, inhabitants: None
        }),
    ];
    if read != [false, false, false, true] {
        return Err("a changed layout was read, or a renamed field refused".into());
    }
    Ok(())
}
