//! The syntax of a locale source: lines, comments, escapes and values.
//!
//! A source is a list of categories (`LC_TIME` ... `END LC_TIME`), each a
//! list of lines that start with a keyword and go on with values separated
//! by `;`: texts in `"..."` (with `<U00E4>` code points and escapes inside),
//! code points written bare (`<U00E4>`), or words and numbers (`7`,
//! `LC_TIME`). A line that ends with the escape character goes on on the
//! next one; the comment character starts a comment where a value could
//! start (inside a text it is just a character); `comment_char` and
//! `escape_char` lines change the two characters for the lines after them.
//! Only the categories a caller asks for are read; the others are skipped
//! over to their `END` line, whatever they hold.

use std::fmt;

/// The first problem met in a source, with the line it is on (counted from
/// 1; for a line continued over several, the first of them).
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct SyntaxError {
    pub line: usize,
    pub message: String,
}

impl fmt::Display for SyntaxError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "line {}: {}", self.line, self.message)
    }
}

impl std::error::Error for SyntaxError {}

fn error<T>(line: usize, message: impl Into<String>) -> Result<T, SyntaxError> {
    Err(SyntaxError {
        line,
        message: message.into(),
    })
}

/// One value of a keyword line.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum Value {
    /// A text in quotes or bare code points, decoded.
    Text(String),
    /// Anything else: a number, a word.
    Word(String),
}

/// One keyword line of a category.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct Entry {
    pub keyword: String,
    pub values: Vec<Value>,
    pub line: usize,
}

/// What a category holds.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum Body {
    /// `copy "other"`: the category is the other locale's.
    Copy { from: String, line: usize },
    /// The category's own keyword lines, in order.
    Entries(Vec<Entry>),
}

/// One category read from a source.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct Category {
    pub name: String,
    pub line: usize,
    pub body: Body,
}

/// Reads the categories named in `wanted` from a source, in the order they
/// stand in it. Every other category is skipped unread, but must still be
/// closed by its `END` line.
pub fn parse(source: &str, wanted: &[&str]) -> Result<Vec<Category>, SyntaxError> {
    let mut lines = Lines::new(source);
    let mut categories: Vec<Category> = Vec::new();
    while let Some((line, text)) = lines.next_line()? {
        let (first, rest) = split_word(&text);
        if lines.directive(first, rest, line)? {
            continue;
        }
        if first == "END" {
            return error(
                line,
                format!(
                    "END {} closes no category",
                    uncommented(rest, lines.comment)
                ),
            );
        }
        if !first.starts_with("LC_") {
            // Top-level lines other than the two directives (`repertoiremap`
            // and the like) say nothing about the categories.
            continue;
        }
        let rest = uncommented(rest, lines.comment);
        if !rest.is_empty() {
            return error(line, format!("{first} is followed by {rest:?} on its line"));
        }
        if let Some(earlier) = categories.iter().find(|c| c.name == first) {
            return error(
                line,
                format!("{first} is defined twice (also on line {})", earlier.line),
            );
        }
        let name = first.to_string();
        let entries = lines.category(&name, line, wanted.contains(&first))?;
        if wanted.contains(&first) {
            categories.push(Category {
                body: body(&name, entries)?,
                name,
                line,
            });
        }
    }
    Ok(categories)
}

/// A category that copies another holds nothing else.
fn body(name: &str, entries: Vec<Entry>) -> Result<Body, SyntaxError> {
    let Some(copy) = entries.iter().find(|e| e.keyword == "copy") else {
        return Ok(Body::Entries(entries));
    };
    if let Some(other) = entries.iter().find(|e| e.keyword != "copy") {
        return error(
            other.line,
            format!(
                "{name} copies another locale (line {}), so it cannot also define {}",
                copy.line, other.keyword
            ),
        );
    }
    match &copy.values[..] {
        [Value::Text(from)] if entries.len() == 1 => Ok(Body::Copy {
            from: from.clone(),
            line: copy.line,
        }),
        [Value::Text(_)] => error(
            entries[1].line,
            format!("{name} copies more than one locale"),
        ),
        _ => error(copy.line, "copy takes one locale's name in quotes"),
    }
}

/// Splits off the first word of a line and the rest after it.
fn split_word(text: &str) -> (&str, &str) {
    let text = text.trim_start();
    let end = text.find(char::is_whitespace).unwrap_or(text.len());
    text.split_at(end)
}

/// The words of a line up to a comment, for the lines that hold no texts:
/// a category's first and last.
fn uncommented(rest: &str, comment: char) -> &str {
    let rest = rest.trim();
    let mut end = 0;
    for (at, c) in rest.char_indices() {
        let starts_word = at == 0 || rest[..at].ends_with(char::is_whitespace);
        if c == comment && starts_word {
            break;
        }
        end = at + c.len_utf8();
    }
    rest[..end].trim_end()
}

/// The logical lines of a source: comment lines and blank lines left out,
/// continued lines joined, with the two characters that decide both.
struct Lines<'s> {
    physical: std::iter::Enumerate<std::str::Lines<'s>>,
    comment: char,
    escape: char,
}

impl<'s> Lines<'s> {
    fn new(source: &'s str) -> Self {
        Lines {
            physical: source.lines().enumerate(),
            comment: '#',
            escape: '\\',
        }
    }

    /// The next logical line and the number of its first physical line.
    fn next_line(&mut self) -> Result<Option<(usize, String)>, SyntaxError> {
        loop {
            let Some((at, first)) = self.physical.next() else {
                return Ok(None);
            };
            let trimmed = first.trim();
            // A comment line ends where it ends: an escape character at its
            // end does not pull the next line into the comment.
            if trimmed.is_empty() || trimmed.starts_with(self.comment) {
                continue;
            }
            let line = at + 1;
            let mut text = String::new();
            let mut part = first;
            loop {
                match self.continued(part) {
                    // The line break stays, as the end of any comment on the
                    // line; in a text it is dropped.
                    Some(head) => {
                        text.push_str(head);
                        text.push('\n');
                    }
                    None => {
                        text.push_str(part.trim_end());
                        return Ok(Some((line, text)));
                    }
                }
                match self.physical.next() {
                    Some((_, next)) => part = next,
                    None => return error(line, "the last line goes on past the end of the source"),
                }
            }
        }
    }

    /// The line without its escape character if it ends with one that is
    /// not itself escaped, and so goes on on the next line.
    fn continued<'l>(&self, line: &'l str) -> Option<&'l str> {
        let line = line.trim_end();
        let escapes = line.chars().rev().take_while(|&c| c == self.escape).count();
        (escapes % 2 == 1).then(|| &line[..line.len() - self.escape.len_utf8()])
    }

    /// Applies a `comment_char` or `escape_char` line; whether it was one.
    fn directive(&mut self, first: &str, rest: &str, line: usize) -> Result<bool, SyntaxError> {
        let target = match first {
            "comment_char" => &mut self.comment,
            "escape_char" => &mut self.escape,
            _ => return Ok(false),
        };
        let mut chars = rest.trim().chars();
        match (chars.next(), chars.next()) {
            (Some(c), None) if c != '"' && c != ';' && c != '<' => {
                *target = c;
                Ok(true)
            }
            _ => error(
                line,
                format!("{first} takes one character, not {:?}", rest.trim()),
            ),
        }
    }

    /// Reads a category's lines up to its `END` line; when `read` is false
    /// only looks for the end.
    fn category(
        &mut self,
        name: &str,
        start: usize,
        read: bool,
    ) -> Result<Vec<Entry>, SyntaxError> {
        let mut entries = Vec::new();
        while let Some((line, text)) = self.next_line()? {
            let (keyword, rest) = split_word(&text);
            if keyword == "END" {
                return match uncommented(rest, self.comment) {
                    closed if closed == name => Ok(entries),
                    closed => error(
                        line,
                        format!("END {closed} closes {name}, which starts on line {start}"),
                    ),
                };
            }
            if self.directive(keyword, rest, line)? || !read {
                continue;
            }
            entries.push(Entry {
                keyword: keyword.to_string(),
                values: values(rest, self.comment, self.escape, line)?,
                line,
            });
        }
        error(start, format!("{name} has no END {name}"))
    }
}

/// The values after a keyword.
fn values(text: &str, comment: char, escape: char, line: usize) -> Result<Vec<Value>, SyntaxError> {
    let mut chars = text.chars().peekable();
    let mut values = Vec::new();
    // Whether a value is due: at the start, or after a `;`.
    let mut due = true;
    loop {
        while chars.next_if(|c| c.is_whitespace()).is_some() {}
        match chars.peek().copied() {
            None => break,
            Some(c) if c == comment => {
                // To the end of its physical line: a continued line goes on
                // after it.
                while chars.next_if(|&c| c != '\n').is_some() {}
            }
            Some(';') if due => return error(line, "a value is missing before a ;"),
            Some(';') => {
                chars.next();
                due = true;
            }
            Some(_) if !due => return error(line, "two values stand without a ; between them"),
            Some('"') => {
                chars.next();
                values.push(Value::Text(text_value(&mut chars, escape, line)?));
                due = false;
            }
            Some('<') => {
                let mut bytes = Vec::new();
                while chars.next_if_eq(&'<').is_some() {
                    push_symbol(&mut chars, &mut bytes, line)?;
                }
                values.push(Value::Text(utf8(bytes, line)?));
                due = false;
            }
            Some(_) => {
                let mut word = String::new();
                while let Some(c) =
                    chars.next_if(|&c| !c.is_whitespace() && c != ';' && c != '"' && c != '<')
                {
                    if c == escape {
                        match chars.next() {
                            Some(escaped) => word.push(escaped),
                            None => return error(line, "the line ends with an escape character"),
                        }
                    } else {
                        word.push(c);
                    }
                }
                values.push(Value::Word(word));
                due = false;
            }
        }
    }
    if due && !values.is_empty() {
        return error(line, "a value is missing after the last ;");
    }
    Ok(values)
}

type Chars<'t> = std::iter::Peekable<std::str::Chars<'t>>;

/// The rest of a text after its opening quote, up to the closing one.
fn text_value(chars: &mut Chars<'_>, escape: char, line: usize) -> Result<String, SyntaxError> {
    // Escaped bytes (`/xE4`, `/d228`, `/344`) are gathered as bytes, so a
    // character spelled as several of them comes out whole, or is refused.
    let mut bytes = Vec::new();
    loop {
        match chars.next() {
            None => return error(line, "a text has no closing quote"),
            Some('"') => return utf8(bytes, line),
            Some('\n') => {}
            Some('<') => push_symbol(chars, &mut bytes, line)?,
            Some(c) if c == escape => match chars.next() {
                None => return error(line, "a text has no closing quote"),
                Some('x') => bytes.push(escaped_byte(chars, 16, 2, line)?),
                Some('d') => bytes.push(escaped_byte(chars, 10, 3, line)?),
                Some(c @ '0'..='7') => {
                    let mut value = c.to_digit(8).unwrap_or(0);
                    for _ in 0..2 {
                        match chars.next_if(|c| c.is_digit(8)) {
                            Some(d) => value = value * 8 + d.to_digit(8).unwrap_or(0),
                            None => break,
                        }
                    }
                    bytes.push(
                        u8::try_from(value)
                            .or_else(|_| error(line, format!("/{value:o} is not a byte")))?,
                    );
                }
                Some(c) => push_char(&mut bytes, c),
            },
            Some(c) => push_char(&mut bytes, c),
        }
    }
}

fn escaped_byte(
    chars: &mut Chars<'_>,
    radix: u32,
    most: usize,
    line: usize,
) -> Result<u8, SyntaxError> {
    let mut digits = String::new();
    while digits.len() < most {
        match chars.next_if(|c| c.is_digit(radix)) {
            Some(d) => digits.push(d),
            None => break,
        }
    }
    u8::from_str_radix(&digits, radix).or_else(|_| {
        error(
            line,
            format!("an escaped byte has no digits or is too large ({digits:?})"),
        )
    })
}

/// Reads `U00E4>` after a `<` and adds the character it names.
fn push_symbol(chars: &mut Chars<'_>, bytes: &mut Vec<u8>, line: usize) -> Result<(), SyntaxError> {
    let mut name = String::new();
    loop {
        match chars.next() {
            Some('>') => break,
            Some(c) if !c.is_whitespace() && c != '"' && name.len() < 16 => name.push(c),
            _ => return error(line, format!("<{name} has no closing >")),
        }
    }
    let code = name
        .strip_prefix('U')
        .filter(|hex| (4..=8).contains(&hex.len()) && hex.chars().all(|c| c.is_ascii_hexdigit()))
        .and_then(|hex| u32::from_str_radix(hex, 16).ok());
    match code.map(char::from_u32) {
        Some(Some(c)) => {
            push_char(bytes, c);
            Ok(())
        }
        Some(None) => error(line, format!("<{name}> is not a character")),
        // A symbol such as `<space>` means something only through a charmap,
        // which a source does not carry.
        None => error(
            line,
            format!("<{name}> is not a code point (<U followed by 4 to 8 hex digits>)"),
        ),
    }
}

fn push_char(bytes: &mut Vec<u8>, c: char) {
    bytes.extend_from_slice(c.encode_utf8(&mut [0; 4]).as_bytes());
}

fn utf8(bytes: Vec<u8>, line: usize) -> Result<String, SyntaxError> {
    String::from_utf8(bytes).or_else(|_| error(line, "the bytes escaped in a text are not UTF-8"))
}

#[cfg(test)]
mod tests {
    use super::*;

    fn text(s: &str) -> Value {
        Value::Text(s.to_string())
    }

    fn word(s: &str) -> Value {
        Value::Word(s.to_string())
    }

    /// The entries of the one category of a source.
    fn entries(source: &str) -> Vec<Entry> {
        match parse(source, &["LC_TIME"]) {
            Ok(categories) => match &categories[..] {
                [Category {
                    body: Body::Entries(entries),
                    ..
                }] => entries.clone(),
                other => panic!("expected one category with entries, got {other:?}"),
            },
            Err(e) => panic!("{e}"),
        }
    }

    fn values_of(source: &str) -> Vec<Vec<Value>> {
        entries(source).into_iter().map(|e| e.values).collect()
    }

    #[test]
    fn texts_decode_code_points_and_escapes() {
        let source = "comment_char %\nescape_char /\nLC_TIME\n\
            a \"Mo<U00E4>\";<U65E5><U66DC>;\"\"\n\
            b \"https:////x//y <U0025>d %d\"\n\
            c \"/\"q/\" /<U0041>/> /xC3/xA4 /d65 /101\"\n\
            d 7;19971130;1 % a trailing comment\n\
            e \"<U0001F600>\"\n\
            END LC_TIME\n";
        assert_eq!(
            values_of(source),
            [
                vec![text("Moä"), text("日曜"), text("")],
                vec![text("https://x/y %d %d")],
                vec![text("\"q\" <U0041>> ä A A")],
                vec![word("7"), word("19971130"), word("1")],
                vec![text("😀")],
            ]
        );
    }

    #[test]
    fn continued_lines_join_and_comment_lines_do_not_continue() {
        // The third line starts with the comment character but continues a
        // text; the comment line that ends with `/` does not swallow `e`; a
        // comment after a value ends with its line, which may go on.
        let source = "comment_char %\nescape_char /\nLC_TIME % to be done\n\
            day \"a\";/\n\t\"b\";/\n\
            \"c/\n%d\"\n\
            % http://example.org/\n\
            e \"//\"; % first /\n  \"x\" % last\n\
            END LC_TIME % done\n";
        let entries = entries(source);
        let got: Vec<_> = entries
            .iter()
            .map(|e| (e.keyword.as_str(), e.line, e.values.clone()))
            .collect();
        assert_eq!(
            got,
            [
                ("day", 4, vec![text("a"), text("b"), text("c%d")]),
                ("e", 9, vec![text("/"), text("x")]),
            ]
        );
    }

    #[test]
    fn directives_change_the_characters_for_what_follows() {
        // Before any directive the characters are `#` and `\`; a source may
        // pick others, and may change them again later on.
        let source = "# a comment\nLC_TIME\na \"x\\\"y\";\\\n \"z\" # comment\n\
            comment_char @\n\
            escape_char !\n\
            b \"!\"<U0041>\" @ comment\n\
            c \"p\";!\n\"q\"\n\
            END LC_TIME\n";
        assert_eq!(
            values_of(source),
            [
                vec![text("x\"y"), text("z")],
                vec![text("\"A")],
                vec![text("p"), text("q")]
            ]
        );
    }

    #[test]
    fn copy_stands_alone_and_other_categories_are_skipped() {
        let source = "LC_CTYPE\n<U0041> \"unterminated and never read\nEND LC_CTYPE\n\
            LC_TIME\n# comment\ncopy \"de_DE\"\nEND LC_TIME\n\
            LC_ADDRESS\nlang_name \"x\"\nEND LC_ADDRESS\n";
        let categories = parse(source, &["LC_TIME", "LC_ADDRESS"]).unwrap();
        assert_eq!(categories.len(), 2);
        assert_eq!(
            categories[0],
            Category {
                name: "LC_TIME".to_string(),
                line: 4,
                body: Body::Copy {
                    from: "de_DE".to_string(),
                    line: 6
                },
            }
        );
        assert_eq!(categories[1].name, "LC_ADDRESS");
    }

    #[test]
    fn every_cut_and_every_changed_character_parses_or_is_refused() {
        let source = "comment_char %\nescape_char /\nLC_CTYPE\ncopy \"i18n\"\nEND LC_CTYPE\n\
            LC_TIME % c\nday \"a<U00E4>/x41\";/\n\t<U65E5>; % c /\n w\n\
            e \"/d65/101//\"\ncopy \"x\"\nEND LC_TIME\n";
        let chars: Vec<(usize, char)> = source.char_indices().collect();
        for &(at, c) in &chars {
            let _ = parse(&source[..at], &["LC_TIME"]);
            for replacement in ["", "\n", "/", "%", "\"", "<", ">", ";", "ä", "U"] {
                let changed = format!(
                    "{}{replacement}{}",
                    &source[..at],
                    &source[at + c.len_utf8()..]
                );
                let _ = parse(&changed, &["LC_TIME", "LC_CTYPE"]);
            }
        }
    }

    #[test]
    fn surprising_sources_are_refused_with_their_line() {
        let cases: &[(&str, usize, &str)] = &[
            (
                "LC_TIME\na \"open\nEND LC_TIME\n",
                2,
                "a text has no closing quote",
            ),
            (
                "LC_TIME\na \"x\";\nEND LC_TIME\n",
                2,
                "a value is missing after the last ;",
            ),
            (
                "LC_TIME\na ;\"x\"\nEND LC_TIME\n",
                2,
                "a value is missing before a ;",
            ),
            (
                "LC_TIME\na \"x\" \"y\"\nEND LC_TIME\n",
                2,
                "two values stand without a ; between them",
            ),
            (
                "LC_TIME\na \"<U110000>\"\nEND LC_TIME\n",
                2,
                "<U110000> is not a character",
            ),
            (
                "LC_TIME\na \"<UD800>\"\nEND LC_TIME\n",
                2,
                "<UD800> is not a character",
            ),
            (
                "LC_TIME\na \"<space>\"\nEND LC_TIME\n",
                2,
                "<space> is not a code point (<U followed by 4 to 8 hex digits>)",
            ),
            (
                "LC_TIME\na \"<U0041\"\nEND LC_TIME\n",
                2,
                "<U0041 has no closing >",
            ),
            (
                "LC_TIME\na \"\\xC3\"\nEND LC_TIME\n",
                2,
                "the bytes escaped in a text are not UTF-8",
            ),
            (
                "LC_TIME\na \"\\d999\"\nEND LC_TIME\n",
                2,
                "an escaped byte has no digits or is too large (\"999\")",
            ),
            (
                "LC_TIME\na \"x\";\\\n",
                2,
                "the last line goes on past the end of the source",
            ),
            ("LC_TIME\na \"x\"\n", 1, "LC_TIME has no END LC_TIME"),
            (
                "LC_TIME\nEND LC_ADDRESS\n",
                2,
                "END LC_ADDRESS closes LC_TIME, which starts on line 1",
            ),
            ("END LC_TIME\n", 1, "END LC_TIME closes no category"),
            (
                "LC_TIME x\nEND LC_TIME\n",
                1,
                "LC_TIME is followed by \"x\" on its line",
            ),
            (
                "LC_TIME\nEND LC_TIME\nLC_TIME\nEND LC_TIME\n",
                3,
                "LC_TIME is defined twice (also on line 1)",
            ),
            (
                "escape_char //\n",
                1,
                "escape_char takes one character, not \"//\"",
            ),
            (
                "comment_char\n",
                1,
                "comment_char takes one character, not \"\"",
            ),
            (
                "LC_TIME\ncopy \"a\"\nday \"x\"\nEND LC_TIME\n",
                3,
                "LC_TIME copies another locale (line 2), so it cannot also define day",
            ),
            (
                "LC_TIME\ncopy \"a\"\ncopy \"b\"\nEND LC_TIME\n",
                3,
                "LC_TIME copies more than one locale",
            ),
            (
                "LC_TIME\ncopy a\nEND LC_TIME\n",
                2,
                "copy takes one locale's name in quotes",
            ),
        ];
        for &(source, line, message) in cases {
            let expected = SyntaxError {
                line,
                message: message.to_string(),
            };
            assert_eq!(parse(source, &["LC_TIME"]), Err(expected), "{source:?}");
        }
    }
}
