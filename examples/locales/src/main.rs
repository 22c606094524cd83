mod syntax;
fn main() {
    let mut n = 0;
    for e in std::fs::read_dir("/usr/share/i18n/locales").unwrap() {
        let p = e.unwrap().path();
        let t = std::fs::read(&p).unwrap();
        let t = match String::from_utf8(t) { Ok(t) => t, Err(_) => { println!("{p:?} not utf8"); continue } };
        match syntax::parse(&t, &["LC_IDENTIFICATION", "LC_TIME", "LC_ADDRESS"]) {
            Ok(c) => n += c.len(),
            Err(e) => println!("{p:?}: {e}"),
        }
    }
    println!("{n}");
}
