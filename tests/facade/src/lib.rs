//! A framework over the runtime: it re-exports the runtime (and serde) for
//! its users, and uses the four macros on its own types through the name it
//! gave the dependency.
#![deny(warnings)]

pub use serde;
pub use tess as tessom;

pub use own::*;

/// A record type declared by the framework's users through its macro: the
/// crate path is `$crate`'s, whatever the user calls the framework.
#[macro_export]
macro_rules! record {
    ($name:ident, $ule:ident, $t:ty) => {
        #[$crate::tessom::make_ule($ule)]
        #[tessom(crate = $crate::tessom)]
        #[tessom::derive(Debug)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        pub struct $name {
            pub id: u32,
            pub value: $t,
        }
    };
}

// Out of the crate root, where the re-export would lend the bare name
// `tessom` to emitted code that ignored the crate path.
mod own {
    use std::borrow::Cow;

    use tess::ule::AsULE;

    #[derive(Copy, Clone, tess::ULE)]
    #[tessom(crate = tess)]
    #[repr(C, packed)]
    pub struct StampULE {
        pub seconds: <u32 as AsULE>::ULE,
        pub flag: bool,
    }

    #[derive(tess::VarULE)]
    #[tessom(crate = ::tess)]
    #[repr(C, packed)]
    pub struct LabelULE {
        pub id: <u16 as AsULE>::ULE,
        pub text: str,
    }

    #[tess::make_ule(KindULE)]
    #[tessom(crate = tess)]
    #[tessom::derive(Debug)]
    #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
    #[repr(u8)]
    pub enum Kind {
        Plain = 0,
        Bold = 3,
    }

    #[tess::make_varule(NoteULE)]
    #[tessom(crate = tess)]
    #[tessom::derive(Debug, Serialize, Deserialize)]
    #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
    pub struct Note<'a> {
        pub kind: Kind,
        #[serde(borrow)]
        pub text: Cow<'a, str>,
    }

    crate::record!(Sample, SampleULE, i16);
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::borrow::Cow;
    use tess::ule::{encode_varule_to_box, AsULE, VarULE, ULE};

    #[test]
    fn the_macros_work_under_the_renamed_dependency() {
        assert!(StampULE::validate_bytes(&[1, 0, 0, 0, 1]).is_ok());
        assert!(StampULE::validate_bytes(&[1, 0, 0, 0, 2]).is_err());
        assert_eq!(&LabelULE::parse_bytes(b"\x01\x00ab").unwrap().text, "ab");
        assert!(KindULE::validate_bytes(&[3]).is_ok() && KindULE::validate_bytes(&[1]).is_err());

        let note = Note { kind: Kind::Bold, text: Cow::Borrowed("hi") };
        let boxed: Box<NoteULE> = encode_varule_to_box(&note);
        assert_eq!(Note::from(&*boxed), note);
        assert_eq!(serde_json::to_string(&boxed).unwrap(), serde_json::to_string(&note).unwrap());

        let sample = Sample { id: 4, value: -2 };
        assert_eq!(Sample::from_unaligned(sample.to_unaligned()), sample);
        assert_eq!(format!("{:?}", sample.to_unaligned()), format!("{sample:?}"));
    }
}
