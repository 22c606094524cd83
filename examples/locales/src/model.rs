//! What is kept of each locale, and the one value that holds them all.

use std::borrow::Cow;

use tessom::vecs::Index32;
use tessom::{make_varule, TessomMap};

/// One era of a calendar, such as Japan's Reiwa: from `era` lines, written
/// `direction:offset:start:end:name:format`.
#[make_varule(EraULE)]
#[tessom::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Era<'a> {
    /// Whether the years count down towards `end` (`-`) rather than up
    /// from `start` (`+`).
    pub counts_down: bool,
    /// The number of the era's first year.
    pub offset: i32,
    /// The first day, `yyyy/mm/dd`.
    pub start: Cow<'a, str>,
    /// The last day, `yyyy/mm/dd`; `None` for an era that has no end
    /// (`+*` or `-*`).
    pub end: Option<Cow<'a, str>>,
    pub name: Cow<'a, str>,
    /// How a year of the era is written (`%EC%Ey年`).
    pub format: Cow<'a, str>,
}

/// One locale: who wrote it and for whom, and how it writes dates.
///
/// Its lists own their texts, so the companion is read through its getters
/// (in place) and has no rebuild into a `Locale`, hence no `Ord`.
#[make_varule(LocaleULE)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Locale<'a> {
    // LC_IDENTIFICATION
    pub title: Cow<'a, str>,
    pub language: Cow<'a, str>,
    pub territory: Cow<'a, str>,
    /// Who maintains the locale; the optional texts are `None` where the
    /// source leaves them out or gives `""`.
    pub source: Option<Cow<'a, str>>,
    pub email: Option<Cow<'a, str>>,
    pub revision: Option<Cow<'a, str>>,
    pub date: Option<Cow<'a, str>>,
    /// Whom the locale is for, where it says (`audience`, such as "Mayan").
    pub audience: Option<Cow<'a, str>>,

    // LC_ADDRESS: the language's and the country's names in the language.
    pub language_name: Option<Cow<'a, str>>,
    pub country_name: Option<Cow<'a, str>>,

    // LC_TIME
    /// The locale whose LC_TIME this one copies, at the end of its copies.
    pub time_copied_from: Option<String>,
    /// Sunday first, as the sources list them.
    pub days: Vec<String>,
    pub abbreviated_days: Vec<String>,
    pub months: Vec<String>,
    pub abbreviated_months: Vec<String>,
    /// The months' names where they stand alone, in the languages where
    /// `months` holds the forms used in a date (`alt_mon`, `ab_alt_mon`).
    pub standalone_months: Option<Vec<String>>,
    pub standalone_abbreviated_months: Option<Vec<String>>,
    /// The two texts for before and after noon; empty where the locale
    /// writes a 24-hour clock.
    pub am_pm: Vec<String>,
    pub date_time_format: Cow<'a, str>,
    pub date_format: Cow<'a, str>,
    pub time_format: Cow<'a, str>,
    /// The first day of the week, 1 for the first of `days`.
    pub first_weekday: Option<u8>,
    /// The digits 0, 1, 2, ... written the locale's own way, where it has
    /// its own.
    pub alt_digits: Vec<String>,
    pub eras: Vec<Era<'a>>,
}

/// Every locale of a directory, by name, and what was left out.
#[make_varule(CatalogULE)]
#[tessom::format(Index32)]
#[tessom::skip_derive(Ord)]
#[derive(Clone, PartialEq, Eq)]
pub struct Catalog<'a> {
    /// Where the sources were read.
    pub directory: Cow<'a, str>,
    pub locales: TessomMap<'a, str, LocaleULE>,
    /// The directory's other files, each with why it is not a locale here.
    pub skipped: Vec<String>,
}
