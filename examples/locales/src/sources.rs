//! The locale sources of one directory, each read once when it is first
//! needed, and a locale's categories looked up through the locales they
//! copy.

use std::collections::HashMap;
use std::fmt;
use std::io;
use std::rc::Rc;

use crate::syntax::{self, Body, Category, Entry};

/// The categories the records are made of; the others are skipped unread.
pub const CATEGORIES: [&str; 3] = ["LC_IDENTIFICATION", "LC_ADDRESS", "LC_TIME"];

/// More copies in a row than any real locale makes (they make two at most).
const MAX_COPIES: usize = 16;

/// Why a locale is not taken: the locale, and what is wrong with it or with
/// a locale it copies.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct LocaleError {
    pub locale: String,
    pub message: String,
}

impl fmt::Display for LocaleError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{}: {}", self.locale, self.message)
    }
}

impl std::error::Error for LocaleError {}

/// A category's keyword lines, and the locale they are written in when
/// that is another one.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct Resolved {
    pub entries: Rc<[Entry]>,
    pub copied_from: Option<String>,
}

impl Resolved {
    /// Where a line of these entries is, for a message.
    pub fn place(&self, category: &str, line: usize) -> String {
        match &self.copied_from {
            Some(from) => format!("{category} (copied from {from}), line {line}"),
            None => format!("{category}, line {line}"),
        }
    }
}

/// What one source holds, as read: each category by name.
struct Source {
    categories: Vec<(String, Held)>,
}

/// A category's body, its entries shared by the locales that copy it.
enum Held {
    Entries(Rc<[Entry]>),
    Copy { from: String, line: usize },
}

/// The sources, read through `load` (a file's bytes by its name).
pub struct Sources<L> {
    load: L,
    read: HashMap<String, Result<Rc<Source>, String>>,
}

impl<L: FnMut(&str) -> io::Result<Vec<u8>>> Sources<L> {
    pub fn new(load: L) -> Self {
        Sources {
            load,
            read: HashMap::new(),
        }
    }

    /// Whether the source `name` defines `category` itself or by a copy.
    pub fn defines(&mut self, name: &str, category: &str) -> Result<bool, LocaleError> {
        let source = self.source(name).map_err(|message| LocaleError {
            locale: name.to_string(),
            message,
        })?;
        Ok(source.categories.iter().any(|(c, _)| c == category))
    }

    /// The entries of `category` of the locale `name`, following its copies;
    /// `None` if the locale does not define it.
    pub fn resolve(&mut self, name: &str, category: &str) -> Result<Option<Resolved>, LocaleError> {
        let fail = |message: String| LocaleError {
            locale: name.to_string(),
            message,
        };
        let mut chain = vec![name.to_string()];
        loop {
            let current = &chain[chain.len() - 1];
            let source = self.source(current).map_err(|message| match chain.len() {
                1 => fail(message),
                _ => fail(format!("{category} copies {current}: {message}")),
            })?;
            let Some((_, body)) = source.categories.iter().find(|(c, _)| c == category) else {
                return match chain.len() {
                    1 => Ok(None),
                    _ => Err(fail(format!(
                        "{category} copies {current}, which has no {category}"
                    ))),
                };
            };
            match body {
                Held::Entries(entries) => {
                    return Ok(Some(Resolved {
                        entries: Rc::clone(entries),
                        copied_from: (chain.len() > 1).then(|| current.clone()),
                    }))
                }
                Held::Copy { from, line } => {
                    if !is_locale_name(from) {
                        return Err(fail(format!(
                            "{category} in {current}, line {line}, copies {from:?}, which is not a locale's name"
                        )));
                    }
                    if chain.contains(from) {
                        chain.push(from.clone());
                        return Err(fail(format!(
                            "{category} copies in a circle: {}",
                            chain.join(" → ")
                        )));
                    }
                    if chain.len() > MAX_COPIES {
                        return Err(fail(format!(
                            "{category} copies more than {MAX_COPIES} locales in a row"
                        )));
                    }
                    chain.push(from.clone());
                }
            }
        }
    }

    /// The source `name`, read and parsed the first time it is asked for.
    fn source(&mut self, name: &str) -> Result<Rc<Source>, String> {
        if let Some(read) = self.read.get(name) {
            return read.clone();
        }
        let read = match (self.load)(name) {
            Err(error) => Err(format!("cannot be read: {error}")),
            Ok(bytes) => match String::from_utf8(bytes) {
                Err(error) => Err(format!(
                    "is not UTF-8 text (at byte {})",
                    error.utf8_error().valid_up_to()
                )),
                Ok(text) => {
                    syntax::parse(text.strip_prefix('\u{feff}').unwrap_or(&text), &CATEGORIES)
                        .map(|categories| Rc::new(source(categories)))
                        .map_err(|error| error.to_string())
                }
            },
        };
        self.read.insert(name.to_string(), read.clone());
        read
    }
}

fn source(categories: Vec<Category>) -> Source {
    let categories = categories
        .into_iter()
        .map(|category| {
            let body = match category.body {
                Body::Entries(entries) => Held::Entries(Rc::from(entries)),
                Body::Copy { from, line } => Held::Copy { from, line },
            };
            (category.name, body)
        })
        .collect();
    Source { categories }
}

/// A name that stands for a file in the same directory and nowhere else.
pub fn is_locale_name(name: &str) -> bool {
    !name.is_empty() && !name.starts_with('.') && !name.contains(['/', '\\', '\0'])
}

#[cfg(test)]
pub(crate) mod tests {
    use super::*;
    use crate::syntax::Value;

    /// Sources over a few named texts; any other name cannot be read.
    pub(crate) fn fixture(
        files: &[(&str, &str)],
    ) -> Sources<impl FnMut(&str) -> io::Result<Vec<u8>>> {
        let files: HashMap<String, Vec<u8>> = files
            .iter()
            .map(|(name, text)| (name.to_string(), text.as_bytes().to_vec()))
            .collect();
        Sources::new(move |name: &str| {
            files
                .get(name)
                .cloned()
                .ok_or_else(|| io::Error::new(io::ErrorKind::NotFound, "no such file"))
        })
    }

    fn time(body: &str) -> String {
        format!(
            "LC_IDENTIFICATION\ntitle \"t\"\nEND LC_IDENTIFICATION\nLC_TIME\n{body}\nEND LC_TIME\n"
        )
    }

    #[test]
    fn copies_are_followed_to_the_locale_that_defines_the_category() {
        let (a, b, c) = (
            time("copy \"b\""),
            time("copy \"c\""),
            time("day \"Monday\""),
        );
        let mut sources = fixture(&[("a", &a), ("b", &b), ("c", &c), ("x", "")]);
        let resolved = sources.resolve("a", "LC_TIME").unwrap().unwrap();
        assert_eq!(resolved.copied_from.as_deref(), Some("c"));
        assert_eq!(
            resolved.entries[0].values,
            [Value::Text("Monday".to_string())]
        );
        assert_eq!(
            resolved.place("LC_TIME", 5),
            "LC_TIME (copied from c), line 5"
        );
        let own = sources.resolve("c", "LC_TIME").unwrap().unwrap();
        assert_eq!(own.copied_from, None);
        assert_eq!(sources.resolve("x", "LC_TIME"), Ok(None));
        assert_eq!(sources.defines("a", "LC_IDENTIFICATION"), Ok(true));
        assert_eq!(sources.defines("x", "LC_IDENTIFICATION"), Ok(false));
    }

    #[test]
    fn copies_that_lead_nowhere_are_refused() {
        let loop_a = time("copy \"loop_b\"");
        let loop_b = time("copy \"loop_a\"");
        let files = [
            ("loop_a", loop_a.as_str()),
            ("loop_b", loop_b.as_str()),
            ("missing", &time("copy \"gone\"")),
            ("outside", &time("copy \"../etc/passwd\"")),
            ("empty", "LC_TIME\ncopy \"x\"\nEND LC_TIME\n"),
            ("x", "LC_ADDRESS\nEND LC_ADDRESS\n"),
            ("broken", &time("copy \"bad\"")),
            ("bad", "LC_TIME\nday \"open\nEND LC_TIME\n"),
        ];
        let mut sources = fixture(&files);
        let mut sources_latin1 = Sources::new(|name: &str| match name {
            "l" => Ok(b"LC_TIME\ncopy \"m\"\nEND LC_TIME\n".to_vec()),
            _ => Ok(b"LC_TIME\nday \"M\xe4rz\"\nEND LC_TIME\n".to_vec()),
        });
        let cases = [
            ("loop_a", "LC_TIME copies in a circle: loop_a → loop_b → loop_a"),
            ("missing", "LC_TIME copies gone: cannot be read: no such file"),
            (
                "outside",
                "LC_TIME in outside, line 5, copies \"../etc/passwd\", which is not a locale's name",
            ),
            ("empty", "LC_TIME copies x, which has no LC_TIME"),
            ("broken", "LC_TIME copies bad: line 2: a text has no closing quote"),
        ];
        for (name, message) in cases {
            let expected = LocaleError {
                locale: name.to_string(),
                message: message.to_string(),
            };
            assert_eq!(sources.resolve(name, "LC_TIME"), Err(expected));
        }
        assert_eq!(
            sources_latin1
                .resolve("l", "LC_TIME")
                .unwrap_err()
                .to_string(),
            "l: LC_TIME copies m: is not UTF-8 text (at byte 14)"
        );
    }

    #[test]
    fn a_long_chain_of_copies_is_cut_off() {
        let files: Vec<(String, String)> = (0..40)
            .map(|i| (format!("l{i}"), time(&format!("copy \"l{}\"", i + 1))))
            .collect();
        let files: Vec<(&str, &str)> = files
            .iter()
            .map(|(n, t)| (n.as_str(), t.as_str()))
            .collect();
        let mut sources = fixture(&files);
        assert_eq!(
            sources.resolve("l0", "LC_TIME").unwrap_err().message,
            "LC_TIME copies more than 16 locales in a row"
        );
    }
}
