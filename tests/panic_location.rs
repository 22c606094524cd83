//! A value too large for an index format panics where the user encodes it,
//! not at the `#[make_varule]` line nor inside the runtime, whichever entry
//! point is called. Alone in its test binary: the panic hook it sets is
//! process-wide.

use std::borrow::Cow;
use std::panic::{self, catch_unwind, AssertUnwindSafe};
use std::sync::{Arc, Mutex};

use tessom::ule::{encode_varule_append, encode_varule_to_box, EncodeAsVarULE};
use tessom::vecs::Index8;
use tessom::{make_varule, TessomMap, VarTessom, VarTessomBuilder};

// Two unsized fields share a tail indexed by `Index8`: 300 bytes of name
// do not fit it.
#[make_varule(LabelULE)]
#[tessom::format(tessom::vecs::Index8)]
#[tessom::skip_derive(Ord)]
struct Label<'a> {
    code: u16,
    name: Cow<'a, str>,
    note: &'a str,
}

#[test]
fn overflow_panics_are_reported_where_the_value_is_encoded() {
    let long = "x".repeat(300);
    let label = || Label { code: 1, name: Cow::Borrowed(&long), note: "" };
    let labels = vec![label()];
    let long_values = vec![""; 256];

    let seen = Arc::new(Mutex::new(Vec::new()));
    let hook_seen = Arc::clone(&seen);
    panic::set_hook(Box::new(move |info| {
        let at = info.location().map(|l| (l.file().to_string(), l.line()));
        hook_seen.lock().unwrap().push(at);
    }));
    // Each case is one line, so the line it stands on is where the panic
    // must be reported. `collect` reports a line inside core, which is not
    // `#[track_caller]`: `from_iter` is what can say where it was called.
    #[rustfmt::skip]
    let calls: Vec<(&str, u32, Box<dyn Fn() + '_>)> = vec![
        ("encode_varule_to_box", line!(), Box::new(|| drop(encode_varule_to_box::<_, LabelULE>(&label())))),
        ("encode_varule_to_box of &T", line!(), Box::new(|| drop(encode_varule_to_box::<_, LabelULE>(&&label())))),
        ("encode_varule_append", line!(), Box::new(|| drop(encode_varule_append::<_, LabelULE>(&label(), &mut Vec::new())))),
        ("encode_var_ule_len", line!(), Box::new(|| drop(EncodeAsVarULE::<LabelULE>::encode_var_ule_len(&label())))),
        ("encode_var_ule_write", line!(), Box::new(|| EncodeAsVarULE::<LabelULE>::encode_var_ule_write(&label(), &mut [0; 400]))),
        ("VarTessom::from(&[T])", line!(), Box::new(|| drop(VarTessom::<LabelULE>::from(&labels[..])))),
        ("VarTessom::from(&Vec<T>)", line!(), Box::new(|| drop(VarTessom::<LabelULE>::from(&labels)))),
        ("VarTessom::from(Vec<T>)", line!(), Box::new(|| drop(VarTessom::<LabelULE>::from(vec![label()])))),
        ("VarTessom::from_iter", line!(), Box::new(|| drop(VarTessom::<LabelULE>::from_iter(&labels)))),
        ("VarTessom::from_iter, own index", line!(), Box::new(|| drop(VarTessom::<str, Index8>::from_iter(long_values.iter().copied())))),
        ("VarTessom::push", line!(), Box::new(|| VarTessom::<LabelULE>::new().push(&label()))),
        ("VarTessomBuilder::push", line!(), Box::new(|| VarTessomBuilder::<LabelULE>::new().push(&label()))),
        ("TessomMap::from_iter", line!(), Box::new(|| drop(TessomMap::<u32, LabelULE>::from_iter([(1u32, &labels[0])])))),
        ("VarTessom::push", line!(), Box::new(|| VarTessom::<LabelULE>::new().push(&label()))),
        ("VarTessom::insert", line!(), Box::new(|| VarTessom::<LabelULE>::new().insert(0, &label()))),
        ("VarTessom::extend", line!(), Box::new(|| VarTessom::<str, Index8>::new().extend(long_values.iter().copied()))),
        ("VarTessomBuilder::push", line!(), Box::new(|| VarTessomBuilder::<LabelULE>::new().push(&label()))),
        ("TessomMap::insert", line!(), Box::new(|| drop(TessomMap::<u32, LabelULE>::new().insert(1u32, &label())))),
        ("TessomMap::insert, own index", line!(), Box::new(|| drop(TessomMap::<u32, str, Index8>::new().insert(1u32, &*long)))),
        ("TessomMap::extend", line!(), Box::new(|| TessomMap::<u32, LabelULE>::new().extend([(1u32, &labels[0])]))),
    ];
    let mut failed = Vec::new();
    for (name, _, call) in &calls {
        if catch_unwind(AssertUnwindSafe(call)).is_ok() {
            failed.push(format!("{name}: did not panic"));
        }
    }
    let _ = panic::take_hook();
    let seen = seen.lock().unwrap();
    assert_eq!(seen.len(), calls.len(), "one panic per call: {failed:?}");
    for ((name, line, _), at) in calls.iter().zip(seen.iter()) {
        let (file, at_line) = at.clone().expect("a location");
        if !file.ends_with("panic_location.rs") || at_line != *line {
            failed.push(format!("{name}: reported at {file}:{at_line}, called at line {line}"));
        }
    }
    assert!(failed.is_empty(), "{failed:#?}");
}
