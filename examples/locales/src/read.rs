//! A locale's record from its categories, with each value checked for the
//! shape it must have.

use std::borrow::Cow;
use std::io;

use crate::model::{Era, Locale};
use crate::sources::{LocaleError, Resolved, Sources};
use crate::syntax::{Entry, Value};

/// The record of the locale `name`. A locale must define LC_IDENTIFICATION
/// and LC_TIME, itself or by copying them; LC_ADDRESS may be missing.
pub fn locale<L>(sources: &mut Sources<L>, name: &str) -> Result<Locale<'static>, LocaleError>
where
    L: FnMut(&str) -> io::Result<Vec<u8>>,
{
    let fail = |message: String| LocaleError {
        locale: name.to_string(),
        message,
    };
    let required = |sources: &mut Sources<L>, category: &'static str| {
        let resolved = sources.resolve(name, category)?;
        resolved
            .map(|r| Keywords::new(category, r))
            .ok_or_else(|| fail(format!("defines no {category}")))
    };
    let identification = required(sources, "LC_IDENTIFICATION")?;
    let time = required(sources, "LC_TIME")?;
    let address = sources
        .resolve(name, "LC_ADDRESS")?
        .map(|r| Keywords::new("LC_ADDRESS", r));
    let address_text = |keyword| match &address {
        Some(address) => address.optional_text(keyword),
        None => Ok(None),
    };
    let record = (|| {
        Ok(Locale {
            title: identification.required_text("title")?,
            language: identification.required_text("language")?,
            territory: identification.required_text("territory")?,
            source: identification.optional_text("source")?,
            email: identification.optional_text("email")?,
            revision: identification.optional_text("revision")?,
            date: identification.optional_text("date")?,
            audience: identification.optional_text("audience")?,
            language_name: address_text("lang_name")?,
            country_name: address_text("country_name")?,
            time_copied_from: time.resolved.copied_from.clone(),
            days: time.required_texts("day", 7)?,
            abbreviated_days: time.required_texts("abday", 7)?,
            months: time.required_texts("mon", 12)?,
            abbreviated_months: time.required_texts("abmon", 12)?,
            standalone_months: time.texts("alt_mon", Some(12))?,
            standalone_abbreviated_months: time.texts("ab_alt_mon", Some(12))?,
            am_pm: time.texts("am_pm", Some(2))?.unwrap_or_default(),
            date_time_format: time.required_text("d_t_fmt")?,
            date_format: time.required_text("d_fmt")?,
            time_format: time.required_text("t_fmt")?,
            first_weekday: time.first_weekday()?,
            alt_digits: time.texts("alt_digits", None)?.unwrap_or_default(),
            eras: time.eras()?,
        })
    })();
    record.map_err(fail)
}

/// The keyword lines of one category, looked up by keyword.
struct Keywords {
    category: &'static str,
    resolved: Resolved,
}

impl Keywords {
    fn new(category: &'static str, resolved: Resolved) -> Self {
        Keywords { category, resolved }
    }

    /// The line of `keyword`, if there is one; a keyword given twice is a
    /// mistake that a reader must not settle by picking one.
    fn entry(&self, keyword: &str) -> Result<Option<&Entry>, String> {
        let mut found = self
            .resolved
            .entries
            .iter()
            .filter(|e| e.keyword == keyword);
        match (found.next(), found.next()) {
            (Some(first), Some(second)) => Err(format!(
                "{}: {keyword} is given twice (also on line {})",
                self.place(second.line),
                first.line
            )),
            (first, _) => Ok(first),
        }
    }

    fn place(&self, line: usize) -> String {
        self.resolved.place(self.category, line)
    }

    fn missing(&self, keyword: &str) -> String {
        match &self.resolved.copied_from {
            Some(from) => format!("{} (copied from {from}) has no {keyword}", self.category),
            None => format!("{} has no {keyword}", self.category),
        }
    }

    /// The one text of `keyword`, if the category has the keyword.
    fn text(&self, keyword: &str) -> Result<Option<String>, String> {
        let Some(entry) = self.entry(keyword)? else {
            return Ok(None);
        };
        match &entry.values[..] {
            [Value::Text(text)] => Ok(Some(text.clone())),
            _ => Err(format!(
                "{}: {keyword} takes one text in quotes",
                self.place(entry.line)
            )),
        }
    }

    fn required_text(&self, keyword: &str) -> Result<Cow<'static, str>, String> {
        match self.text(keyword)? {
            Some(text) => Ok(Cow::Owned(text)),
            None => Err(self.missing(keyword)),
        }
    }

    /// A text that may be left out or left empty; either is `None`.
    fn optional_text(&self, keyword: &str) -> Result<Option<Cow<'static, str>>, String> {
        Ok(self
            .text(keyword)?
            .filter(|t| !t.is_empty())
            .map(Cow::Owned))
    }

    /// The texts of `keyword`, `count` of them when that is given.
    fn texts(&self, keyword: &str, count: Option<usize>) -> Result<Option<Vec<String>>, String> {
        let Some(entry) = self.entry(keyword)? else {
            return Ok(None);
        };
        let texts: Option<Vec<String>> = entry
            .values
            .iter()
            .map(|value| match value {
                Value::Text(text) => Some(text.clone()),
                Value::Word(_) => None,
            })
            .collect();
        let place = || self.place(entry.line);
        match (texts, count) {
            (None, _) => Err(format!("{}: {keyword} takes texts in quotes", place())),
            (Some(texts), Some(count)) if texts.len() != count => {
                let texts = match texts.len() {
                    1 => "1 text".to_string(),
                    n => format!("{n} texts"),
                };
                Err(format!("{}: {keyword} has {texts}, not {count}", place()))
            }
            (Some(texts), _) => Ok(Some(texts)),
        }
    }

    fn required_texts(&self, keyword: &str, count: usize) -> Result<Vec<String>, String> {
        self.texts(keyword, Some(count))?
            .ok_or_else(|| self.missing(keyword))
    }

    /// `first_weekday`: a day of the week counted from 1.
    fn first_weekday(&self) -> Result<Option<u8>, String> {
        let Some(entry) = self.entry("first_weekday")? else {
            return Ok(None);
        };
        match &entry.values[..] {
            [Value::Word(word)] => match word.parse::<u8>() {
                Ok(day @ 1..=7) => Ok(Some(day)),
                _ => Err(format!(
                    "{}: first_weekday is {word}, not a day from 1 to 7",
                    self.place(entry.line)
                )),
            },
            _ => Err(format!(
                "{}: first_weekday takes one number",
                self.place(entry.line)
            )),
        }
    }

    fn eras(&self) -> Result<Vec<Era<'static>>, String> {
        let Some(texts) = self.texts("era", None)? else {
            return Ok(Vec::new());
        };
        let line = self.entry("era")?.map_or(0, |e| e.line);
        texts
            .iter()
            .map(|text| {
                era(text).ok_or_else(|| format!("{}: {text:?} is not an era", self.place(line)))
            })
            .collect()
    }
}

/// `+:2:2020/01/01:+*:令和:%EC%Ey年`. The format comes last, so it may hold
/// a `:` of its own.
fn era(text: &str) -> Option<Era<'static>> {
    let mut parts = text.splitn(6, ':');
    let mut next = || parts.next();
    let counts_down = match next()? {
        "+" => false,
        "-" => true,
        _ => return None,
    };
    let offset = next()?.parse().ok()?;
    let start = next()?;
    let end = next()?;
    let (name, format) = (next()?, next()?);
    let is_date = |date: &str| {
        let date = date.strip_prefix('-').unwrap_or(date);
        let fields: Vec<&str> = date.split('/').collect();
        fields.len() == 3
            && fields
                .iter()
                .all(|f| !f.is_empty() && f.bytes().all(|b| b.is_ascii_digit()))
    };
    if !is_date(start) || !(is_date(end) || end == "+*" || end == "-*") {
        return None;
    }
    Some(Era {
        counts_down,
        offset,
        start: Cow::Owned(start.to_string()),
        end: is_date(end).then(|| Cow::Owned(end.to_string())),
        name: Cow::Owned(name.to_string()),
        format: Cow::Owned(format.to_string()),
    })
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::sources::tests::fixture;

    const IDENTIFICATION: &str =
        "LC_IDENTIFICATION\ntitle \"T\"\nlanguage \"L\"\nterritory \"X\"\n\
        email \"\"\nrevision \"1.0\"\nEND LC_IDENTIFICATION\n";

    fn with_time(time: &str) -> String {
        format!("comment_char %\nescape_char /\n{IDENTIFICATION}LC_TIME\n{time}\nEND LC_TIME\n")
    }

    const DAYS: &str = "abday \"1\";\"2\";\"3\";\"4\";\"5\";\"6\";\"7\"\n\
        day \"d1\";\"d2\";\"d3\";\"d4\";\"d5\";\"d6\";\"d7\"\n\
        abmon \"1\";\"2\";\"3\";\"4\";\"5\";\"6\";\"7\";\"8\";\"9\";\"10\";\"11\";\"12\"\n\
        mon \"1\";\"2\";\"3\";\"4\";\"5\";\"6\";\"7\";\"8\";\"9\";\"10\";\"11\";\"12\"\n\
        d_t_fmt \"%c\"\nd_fmt \"%x\"\nt_fmt \"%X\"";

    #[test]
    fn a_locale_takes_what_it_defines_and_what_it_copies() {
        let own = with_time(&format!(
            "{DAYS}\nfirst_weekday 2\nera \"+:2:2020//01//01:+*:<U4EE4><U548C>:%EC%Ey<U5E74>\";/\n\
             \"-:1:-0001//12//31:0001//01//01:B:%Ey: x\""
        ));
        let copying = format!("{IDENTIFICATION}LC_TIME\ncopy \"own\"\nEND LC_TIME\n");
        let mut sources = fixture(&[("own", &own), ("copying", &copying)]);
        let locale = locale(&mut sources, "own").unwrap();
        assert_eq!((&*locale.title, locale.email.as_deref()), ("T", None));
        assert_eq!(locale.revision.as_deref(), Some("1.0"));
        assert_eq!(locale.days[6], "d7");
        assert_eq!(
            (locale.first_weekday, locale.language_name.as_deref()),
            (Some(2), None)
        );
        assert_eq!(locale.time_copied_from, None);
        assert_eq!(
            locale.eras,
            [
                Era {
                    counts_down: false,
                    offset: 2,
                    start: "2020/01/01".into(),
                    end: None,
                    name: "令和".into(),
                    format: "%EC%Ey年".into(),
                },
                Era {
                    counts_down: true,
                    offset: 1,
                    start: "-0001/12/31".into(),
                    end: Some("0001/01/01".into()),
                    name: "B".into(),
                    format: "%Ey: x".into(),
                },
            ]
        );
        let copied = super::locale(&mut sources, "copying").unwrap();
        assert_eq!(copied.time_copied_from.as_deref(), Some("own"));
        assert_eq!(copied.days, locale.days);
    }

    #[test]
    fn values_of_the_wrong_shape_are_refused_where_they_stand() {
        let cases = [
            ("d_fmt \"x\"", "x: LC_TIME has no day"),
            ("day \"x\"", "x: LC_TIME, line 11: day has 1 text, not 7"),
            (
                &format!("{DAYS}\nalt_mon \"a\";\"b\""),
                "x: LC_TIME, line 18: alt_mon has 2 texts, not 12",
            ),
            (
                &format!("{DAYS}\nfirst_weekday 8"),
                "x: LC_TIME, line 18: first_weekday is 8, not a day from 1 to 7",
            ),
            (
                &format!("{DAYS}\nd_fmt \"%y\""),
                "x: LC_TIME, line 18: d_fmt is given twice (also on line 16)",
            ),
            (
                &format!("{DAYS}\nera \"+:x:a:b:c:d\""),
                "x: LC_TIME, line 18: \"+:x:a:b:c:d\" is not an era",
            ),
            (
                &format!("{DAYS}\nam_pm 1;2"),
                "x: LC_TIME, line 18: am_pm takes texts in quotes",
            ),
            (
                &format!("{DAYS}\nfirst_weekday \"2\""),
                "x: LC_TIME, line 18: first_weekday takes one number",
            ),
        ];
        for (time, message) in cases {
            let source = with_time(time);
            let mut sources = fixture(&[("x", &source)]);
            assert_eq!(
                locale(&mut sources, "x").unwrap_err().to_string(),
                message,
                "{time}"
            );
        }
        let mut sources = fixture(&[("x", IDENTIFICATION)]);
        assert_eq!(
            locale(&mut sources, "x").unwrap_err().to_string(),
            "x: defines no LC_TIME"
        );
    }
}
