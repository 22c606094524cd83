//! The system's locales, the way a program would ship them: every locale
//! source of a directory (by default the glibc sources that Debian's
//! `locales` package installs) read with its copies resolved, each locale's
//! identification, day and month names, eras and the optional fields many
//! leave out kept as one record, and all of them, by name, in one value
//! written to a file; read back from the file's bytes (validated once, then
//! read in place) and looked up by name.
//!
//! `cargo run -p locales [DIRECTORY]`: the directory defaults to
//! `/usr/share/i18n/locales`.

mod model;
mod read;
mod sources;
mod syntax;

use std::borrow::Cow;
use std::error::Error;
use std::path::Path;
use std::time::{Duration, Instant};

use tessom::layout::{read_stamped, write_stamped, Layout};
use tessom::ule::{try_encode_varule_to_box, AsULE, VarULE};
use tessom::vecs::IndexOverflowError;
use tessom::{TessomMap, TessomMapSlice, VarTessomSlice};

use crate::model::{Catalog, CatalogULE, Era, Locale, LocaleULE};
use crate::sources::Sources;

const DIRECTORY: &str = "/usr/share/i18n/locales";

/// The map's unsized form, as it stands in the value.
type Locales = TessomMapSlice<str, LocaleULE>;

/// A locale and its name.
type Named = (String, Locale<'static>);

/// Reads every source of `directory`; what is not a locale, or not a sound
/// one, is left out and said why.
fn read_directory(directory: &Path) -> Result<(Vec<Named>, Vec<String>), Box<dyn Error>> {
    let mut names = Vec::new();
    let mut skipped = Vec::new();
    for entry in std::fs::read_dir(directory)? {
        let entry = entry?;
        // A link is taken for what it points to.
        let is_file = std::fs::metadata(entry.path()).is_ok_and(|m| m.is_file());
        match entry.file_name().into_string() {
            Ok(name) if is_file && sources::is_locale_name(&name) => names.push(name),
            Ok(name) => skipped.push(format!("{name}: not a file")),
            Err(name) => skipped.push(format!("{}: not a UTF-8 name", name.to_string_lossy())),
        }
    }
    names.sort();

    let mut sources = Sources::new(|name: &str| std::fs::read(directory.join(name)));
    let mut locales = Vec::new();
    for name in names {
        match sources.defines(&name, "LC_IDENTIFICATION") {
            Ok(true) => match read::locale(&mut sources, &name) {
                Ok(locale) => locales.push((name, locale)),
                Err(error) => skipped.push(error.to_string()),
            },
            Ok(false) => skipped.push(format!("{name}: not a locale (no LC_IDENTIFICATION)")),
            Err(error) => skipped.push(error.to_string()),
        }
    }
    Ok((locales, skipped))
}

/// The one value that holds them all.
fn catalog<'a>(
    directory: &'a str,
    locales: &[(String, Locale<'_>)],
    skipped: Vec<String>,
) -> Result<Catalog<'a>, IndexOverflowError> {
    Ok(Catalog {
        directory: Cow::Borrowed(directory),
        locales: TessomMap::try_from_iter(
            locales.iter().map(|(name, locale)| (name.as_str(), locale)),
        )?,
        skipped,
    })
}

fn list(texts: &VarTessomSlice<str>) -> String {
    texts.iter().collect::<Vec<_>>().join(" ")
}

fn show(name: &str, locale: &LocaleULE) -> String {
    let mut lines = vec![format!(
        "{name}: {} ({}, {}), revision {}, {}",
        locale.title(),
        locale.language(),
        locale.territory(),
        locale.revision().unwrap_or("not given"),
        match locale.email() {
            Some(email) => format!("write to {email}"),
            None => "no email".to_string(),
        },
    )];
    if let (Some(language), Some(country)) = (locale.language_name(), locale.country_name()) {
        lines.push(format!("  in its own words: {language}, {country}"));
    }
    if let Some(from) = locale.time_copied_from() {
        lines.push(format!("  dates as {from} writes them"));
    }
    lines.push(format!("  days: {}", list(locale.days())));
    match locale.standalone_months() {
        Some(standalone) => {
            lines.push(format!("  months in a date: {}", list(locale.months())));
            lines.push(format!("  months alone: {}", list(standalone)));
        }
        None => lines.push(format!("  months: {}", list(locale.months()))),
    }
    lines.push(format!(
        "  abbreviated: {}; {}",
        list(locale.abbreviated_days()),
        list(locale.abbreviated_months())
    ));
    if let Some(day) = Option::<u8>::from_unaligned(locale.first_weekday) {
        let first = usize::from(day)
            .checked_sub(1)
            .and_then(|d| locale.days().get(d));
        let first = first.unwrap_or("?");
        lines.push(format!(
            "  the week starts on {first}; a date: {}",
            locale.date_format()
        ));
    }
    for era in locale.eras().iter().take(3) {
        let era = Era::from(era);
        assert!(matches!(era.name, Cow::Borrowed(_)), "read in place");
        let until = match &era.end {
            Some(end) => format!("to {end}"),
            None => "on".to_string(),
        };
        lines.push(format!(
            "  era {} from {} {until}, its first year {}, written {}",
            era.name, era.start, era.offset, era.format,
        ));
    }
    if !locale.alt_digits().is_empty() {
        let digits: Vec<&str> = locale.alt_digits().iter().take(11).collect();
        lines.push(format!(
            "  digits: {} ... ({} of them)",
            digits.join(" "),
            locale.alt_digits().len()
        ));
    }
    lines.join("\n")
}

/// Figures over all the locales, read in place, and what a lookup costs.
fn figures(catalog: &CatalogULE) -> Result<(), Box<dyn Error>> {
    let locales = catalog.locales();
    let count = |has: fn(&LocaleULE) -> bool| locales.values().filter(|l| has(l)).count();
    println!(
        "of {} locales: {} give no email, {} no source, {} copy their dates from another, \
         {} name a first weekday, {} have months that stand alone, {} have eras, {} their own digits",
        locales.len(),
        count(|l| l.email().is_none()),
        count(|l| l.source().is_none()),
        count(|l| l.time_copied_from().is_some()),
        count(|l| Option::<u8>::from_unaligned(l.first_weekday).is_some()),
        count(|l| l.standalone_months().is_some()),
        count(|l| !l.eras().is_empty()),
        count(|l| !l.alt_digits().is_empty()),
    );
    let names: Vec<&str> = locales.keys().collect();
    let lookups = median(
        (0..25)
            .map(|_| timed(|| names.iter().all(|name| locales.contains_key(name))))
            .collect(),
    );
    match u32::try_from(names.len())? {
        0 => println!("no names to look up"),
        n => println!(
            "looked up all {n} names in {lookups:.1?} (median of 25 runs), {:.0?} a name",
            lookups / n
        ),
    }
    Ok(())
}

/// How long `f` takes; it must succeed.
fn timed(f: impl FnOnce() -> bool) -> Duration {
    let started = Instant::now();
    assert!(f());
    started.elapsed()
}

fn median(mut times: Vec<Duration>) -> Duration {
    times.sort();
    times[times.len() / 2]
}

fn main() -> Result<(), Box<dyn Error>> {
    let directory = std::env::args()
        .nth(1)
        .unwrap_or_else(|| DIRECTORY.to_string());
    if !Path::new(&directory).is_dir() {
        return Err(format!(
            "no locale sources in {directory}: Debian's locales package installs them"
        )
        .into());
    }
    let out = std::env::temp_dir().join(format!("tessom-locales-{}", std::process::id()));
    std::fs::create_dir_all(&out)?;
    let path = out.join("locales.bin");

    // Read the sources: only the three categories the records are made of,
    // each copy followed to the locale that writes the category out.
    let started = Instant::now();
    let (locales, skipped) = read_directory(Path::new(&directory))?;
    println!(
        "read {} locales from {directory} in {:.1?}, left out {} files:",
        locales.len(),
        started.elapsed(),
        skipped.len()
    );
    let (not_locales, faults): (Vec<&String>, Vec<&String>) = skipped
        .iter()
        .partition(|s| s.ends_with(": not a locale (no LC_IDENTIFICATION)"));
    if !not_locales.is_empty() {
        let names: Vec<&str> = not_locales
            .iter()
            .filter_map(|s| s.split(':').next())
            .collect();
        println!(
            "  no LC_IDENTIFICATION, so not locales: {}",
            names.join(", ")
        );
    }
    for fault in faults {
        println!("  {fault}");
    }

    // Encode the catalog, every record behind one map, and write it as one
    // file.
    let started = Instant::now();
    let catalog = catalog(&directory, &locales, skipped)?;
    let encoded: Box<CatalogULE> = try_encode_varule_to_box(&catalog)?;
    let encode_time = started.elapsed();
    // Stamped: a header names the catalog's layout, which a reader checks
    // before it reads the value.
    std::fs::write(&path, write_stamped(&*encoded))?;
    println!(
        "encoded {} locales in {encode_time:.1?}: one value of {} bytes, stamped for layout {:#018x}",
        catalog.locales.len(),
        encoded.as_bytes().len(),
        <CatalogULE as Layout>::FINGERPRINT,
    );
    drop((encoded, catalog, locales));

    // Read it back: the stamp checked, then one validation of the whole
    // value, the map and every record in it, then every access is in place.
    let bytes = std::fs::read(&path)?;
    let started = Instant::now();
    let catalog = read_stamped::<CatalogULE>(&bytes)?;
    let first = started.elapsed();
    let locales = catalog.locales();
    println!(
        "validated {} bytes in {first:.1?}: {} locales from {}, {} files left out",
        bytes.len(),
        locales.len(),
        catalog.directory(),
        catalog.skipped().len(),
    );
    // The map is nearly all of the value, and checking it inside the
    // value costs what checking it alone does: timed in turns.
    let map = locales.as_bytes();
    let (mut whole, mut alone) = (Vec::new(), Vec::new());
    for _ in 0..25 {
        whole.push(timed(|| CatalogULE::parse_bytes(catalog.as_bytes()).is_ok()));
        alone.push(timed(|| Locales::parse_bytes(map).is_ok()));
    }
    println!(
        "validated again, medians of 25 in turns: the value {:.1?}, its map of {} bytes alone {:.1?}",
        median(whole),
        map.len(),
        median(alone)
    );

    for name in ["de_DE", "uk_UA", "ja_JP", "de_AT@euro", "xx_XX"] {
        match locales.get(name) {
            Some(locale) => println!("{}", show(name, locale)),
            None => println!("{name}: no such locale"),
        }
    }

    figures(catalog)?;

    // A file changed on disk is refused as a whole by that one validation,
    // wherever the change is: here inside a record's day name, deep in the
    // map. The name is read in place, so where it stands in the file is
    // where it stands in `bytes`.
    let day = locales.iter().find_map(|(name, locale)| {
        let day = locale.days().iter().find(|day| !day.is_empty())?;
        Some((name, day, day.as_ptr() as usize - bytes.as_ptr() as usize))
    });
    match day {
        Some((name, day, at)) => {
            let mut corrupt = bytes.clone();
            corrupt[at] = 0xFF;
            match read_stamped::<CatalogULE>(&corrupt) {
                Ok(_) => return Err("a corrupt catalog was accepted".into()),
                Err(error) => println!("the first byte of {name}'s {day:?} (byte {at} of the file) changed: refused, {error}"),
            }
        }
        None => println!("no day name to change"),
    }

    std::fs::remove_dir_all(&out)?;
    Ok(())
}

#[cfg(test)]
mod tests {
    use super::*;

    /// Every field of a record read in place against the record it was
    /// written from.
    fn assert_same(name: &str, read: &LocaleULE, locale: &Locale<'_>) {
        let texts = [
            (read.title(), &*locale.title),
            (read.language(), &*locale.language),
            (read.territory(), &*locale.territory),
            (read.date_time_format(), &*locale.date_time_format),
            (read.date_format(), &*locale.date_format),
            (read.time_format(), &*locale.time_format),
        ];
        let optional_texts = [
            (read.source(), locale.source.as_deref()),
            (read.email(), locale.email.as_deref()),
            (read.revision(), locale.revision.as_deref()),
            (read.date(), locale.date.as_deref()),
            (read.audience(), locale.audience.as_deref()),
            (read.language_name(), locale.language_name.as_deref()),
            (read.country_name(), locale.country_name.as_deref()),
            (read.time_copied_from(), locale.time_copied_from.as_deref()),
        ];
        let lists = [
            (read.days(), &locale.days),
            (read.abbreviated_days(), &locale.abbreviated_days),
            (read.months(), &locale.months),
            (read.abbreviated_months(), &locale.abbreviated_months),
            (read.am_pm(), &locale.am_pm),
            (read.alt_digits(), &locale.alt_digits),
        ];
        let optional_lists = [
            (read.standalone_months(), &locale.standalone_months),
            (
                read.standalone_abbreviated_months(),
                &locale.standalone_abbreviated_months,
            ),
        ];
        for (read, written) in texts {
            assert_eq!(read, written, "{name}");
        }
        for (read, written) in optional_texts {
            assert_eq!(read, written, "{name}");
        }
        for (read, written) in lists {
            assert!(*read == *written, "{name}: {read:?} against {written:?}");
        }
        for (read, written) in optional_lists {
            match (read, written) {
                (Some(read), Some(written)) => assert!(*read == *written, "{name}"),
                (read, written) => assert_eq!(read.is_some(), written.is_some(), "{name}"),
            }
        }
        assert_eq!(
            Option::<u8>::from_unaligned(read.first_weekday),
            locale.first_weekday,
            "{name}"
        );
        assert_eq!(
            read.eras().iter().map(Era::from).collect::<Vec<_>>(),
            locale.eras,
            "{name}"
        );
    }

    #[test]
    fn records_at_the_edges_read_back_as_they_were_written() {
        let era = |end: Option<&'static str>| Era {
            counts_down: end.is_some(),
            offset: -1,
            start: "".into(),
            end: end.map(Cow::Borrowed),
            name: "".into(),
            format: ":".into(),
        };
        let bare = Locale {
            title: "".into(),
            language: "".into(),
            territory: "".into(),
            source: None,
            email: None,
            revision: None,
            date: None,
            audience: None,
            language_name: None,
            country_name: None,
            time_copied_from: None,
            days: Vec::new(),
            abbreviated_days: Vec::new(),
            months: Vec::new(),
            abbreviated_months: Vec::new(),
            standalone_months: None,
            standalone_abbreviated_months: None,
            am_pm: Vec::new(),
            date_time_format: "".into(),
            date_format: "".into(),
            time_format: "".into(),
            first_weekday: None,
            alt_digits: Vec::new(),
            eras: Vec::new(),
        };
        // `Some` of an empty text or list stays `Some`.
        let full = Locale {
            email: Some("".into()),
            time_copied_from: Some(String::new()),
            days: vec![String::new(); 7],
            standalone_months: Some(Vec::new()),
            standalone_abbreviated_months: Some(vec!["ä".to_string()]),
            first_weekday: Some(7),
            eras: vec![era(None), era(Some("")), era(Some("2000/01/01"))],
            ..bare.clone()
        };
        let records = [("bare".to_string(), bare), ("full".to_string(), full)];
        let written = catalog("", &records, Vec::new()).unwrap();
        let encoded: Box<CatalogULE> = try_encode_varule_to_box(&written).unwrap();
        let read = CatalogULE::parse_bytes(encoded.as_bytes()).unwrap();
        for (name, locale) in &records {
            assert_same(name, read.locales().get(name).unwrap(), locale);
        }
        let empty = catalog("", &[], Vec::new()).unwrap();
        let encoded: Box<CatalogULE> = try_encode_varule_to_box(&empty).unwrap();
        let read = CatalogULE::parse_bytes(encoded.as_bytes()).unwrap();
        assert!(read.locales().is_empty() && read.skipped().is_empty());
    }

    #[test]
    fn the_systems_locales_read_back_in_place_as_they_were_written() {
        if !Path::new(DIRECTORY).is_dir() {
            eprintln!("no locale sources in {DIRECTORY} (Debian's locales package): skipped");
            return;
        }
        let (locales, skipped) = read_directory(Path::new(DIRECTORY)).unwrap();
        assert!(locales.len() > 300, "only {} locales", locales.len());
        let written = catalog(DIRECTORY, &locales, skipped.clone()).unwrap();
        let encoded: Box<CatalogULE> = try_encode_varule_to_box(&written).unwrap();
        let read = CatalogULE::parse_bytes(encoded.as_bytes()).unwrap();
        assert_eq!(
            (read.directory(), read.locales().len()),
            (DIRECTORY, locales.len())
        );
        assert!(*read.skipped() == skipped);
        for (name, locale) in &locales {
            assert_same(name, read.locales().get(name).unwrap(), locale);
        }
        // The real data has each of the optional forms both ways.
        let values = || read.locales().values();
        assert!(values().any(|l| l.email().is_none()) && values().any(|l| l.email().is_some()));
        assert!(values().any(|l| l.standalone_months().is_some()));
        assert!(values().any(|l| l.eras().len() > 1) && values().any(|l| l.eras().is_empty()));
    }
}
