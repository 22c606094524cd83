//! A constructor that panics because values do not fit the index format
//! points at the caller's line, not into the runtime. Alone in its test
//! binary: the panic hook it sets is process-wide.

use std::panic::{self, catch_unwind, AssertUnwindSafe};
use std::sync::{Arc, Mutex};

use tessom::ule::encode_varule_to_box;
use tessom::vecs::Index8;
use tessom::{VarTessom, VarTessomSlice};

#[test]
fn overflow_panics_are_reported_where_the_constructor_is_called() {
    let seen = Arc::new(Mutex::new(Vec::new()));
    let hook_seen = Arc::clone(&seen);
    panic::set_hook(Box::new(move |info| {
        let at = info.location().map(|l| (l.file().to_string(), l.line()));
        hook_seen.lock().unwrap().push(at);
    }));
    let too_many = vec![""; 256];
    let calls: Vec<(u32, Box<dyn Fn()>)> = vec![
        (
            line!(),
            Box::new(|| drop(VarTessom::<str, Index8>::from(&too_many[..]))),
        ),
        (
            line!(),
            Box::new(|| drop(VarTessom::<str, Index8>::from(too_many.clone()))),
        ),
        (
            line!(),
            Box::new(|| drop(VarTessom::<str, Index8>::from(&too_many))),
        ),
        (
            line!(),
            Box::new(|| {
                drop(encode_varule_to_box::<_, VarTessomSlice<str, Index8>>(
                    &too_many[..],
                ))
            }),
        ),
    ];
    for (_, call) in &calls {
        assert!(catch_unwind(AssertUnwindSafe(call)).is_err());
    }
    let _ = panic::take_hook();
    let seen = seen.lock().unwrap();
    for ((line, _), at) in calls.iter().zip(seen.iter()) {
        let (file, at_line) = at.clone().expect("a location");
        assert!(file.ends_with("panic_location.rs"), "{file}:{at_line}");
        assert!(
            (*line..=line + 2).contains(&at_line),
            "{file}:{at_line}, called at {line}"
        );
    }
}
