//! The macros in an edition 2015 crate that denies every warning, items
//! in a module of their own, reached through `extern crate` as 2015 code
//! does.
#![deny(warnings)]

extern crate tessom;

pub mod model {
    use std::borrow::Cow;

    use tessom::ule::AsULE;
    use tessom::{make_ule, make_varule, TessomMap, VarTessom};

    #[make_ule(KindULE)]
    #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    #[repr(u8)]
    pub enum Kind {
        City = 0,
        Town = 1,
    }

    #[make_varule(PlaceULE)]
    #[tessom::derive(Debug)]
    #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    pub struct Place<'a> {
        pub kind: Kind,
        pub name: Cow<'a, str>,
        pub nickname: Option<Cow<'a, str>>,
        pub districts: VarTessom<'a, str>,
        pub codes: TessomMap<'a, str, u16>,
    }

    #[make_varule(CountryULE)]
    #[tessom::skip_derive(Ord)]
    pub struct Country<'a> {
        pub code: [u8; 2],
        pub places: Vec<Place<'a>>,
        pub languages: Vec<String>,
        pub capital: Option<Box<str>>,
    }

    /// A place's kind, read in place.
    pub fn kind_of(place: &PlaceULE) -> Kind {
        Kind::from_unaligned(place.kind)
    }
}

#[cfg(test)]
mod tests {
    use std::borrow::Cow;

    use model::{self, Country, CountryULE, Kind, Place, PlaceULE};
    use tessom::ule::{encode_varule_to_box, VarULE};

    #[test]
    fn values_round_trip() {
        let oslo = Place {
            kind: Kind::City,
            name: Cow::Borrowed("Oslo"),
            nickname: Some(Cow::Borrowed("Tigerstaden")),
            districts: ["Frogner"].iter().cloned().collect(),
            codes: [("post", 150u16)].iter().cloned().collect(),
        };
        let stored: Box<PlaceULE> = encode_varule_to_box(&oslo);
        let place = PlaceULE::parse_bytes(stored.as_bytes()).unwrap();
        assert_eq!(model::kind_of(place), Kind::City);
        assert_eq!(Place::from(place), oslo);
        let norway = Country { code: *b"NO", places: vec![oslo], languages: vec!["nb".to_string()], capital: None };
        let stored: Box<CountryULE> = encode_varule_to_box(&norway);
        let country = CountryULE::parse_bytes(stored.as_bytes()).unwrap();
        assert_eq!(country.places().get(0).map(|p| p.nickname()), Some(Some("Tigerstaden")));
    }
}
