// A helper attribute above the macro's attribute: the item comes back with
// every helper above the macro moved below it, in order, beside one error.
#include <string>

#include <gtest/gtest.h>

#include "lib.h"
#include "support/test_support.h"
#include "syntax/vector.h"

namespace {

using test_support::contains;
using test_support::headline;
using test_support::tokens;

struct Case {
    lib::Macro macro;
    const char* arguments;
    const char* item;
    const char* kept;  // the item as it comes back
    const char* headline;
};

TEST(MisplacedHelper, MovesTheHelpersBelowTheMacroBesideOneError) {
    const syntax::Vector<Case> cases = {
        {lib::Macro::MisplacedSkipDerive, "Ord",
         "#[tessom::derive(Debug)] #[make_varule(AULE)] #[derive(Debug)] struct A<'a> { s: &'a str }",
         "#[make_varule(AULE)] #[tessom::skip_derive(Ord)] #[tessom::derive(Debug)] #[derive(Debug)] "
         "struct A<'a> { s: &'a str }",
         "#[tessom::skip_derive(..)] must stand below #[make_varule(..)], which reads only the helper attributes "
         "below it"},
        // Other helpers above the macro go with it, in their order; other
        // attributes above it stay there.
        {lib::Macro::MisplacedSkipDerive, "Ord",
         "/// A.\n#[tessom(crate = ::t)] #[tessom::format(F)] #[tessom::make_varule(AULE)] struct A { s: String }",
         "/// A.\n#[tessom::make_varule(AULE)] #[tessom::skip_derive(Ord)] #[tessom(crate = ::t)] "
         "#[tessom::format(F)] struct A { s: String }",
         "#[tessom::skip_derive(..)] must stand below #[make_varule(..)], which reads only the helper attributes "
         "below it"},
        {lib::Macro::MisplacedFormat, "tessom::vecs::Index8", "#[make_ule(AULE)] #[derive(Copy, Clone)] struct A(u8);",
         "#[make_ule(AULE)] #[tessom::format(tessom::vecs::Index8)] #[derive(Copy, Clone)] struct A(u8);",
         "#[tessom::format(..)] must stand below #[make_ule(..)], which reads only the helper attributes below it"},
        // No macro to read it: the item stays without it.
        {lib::Macro::MisplacedSkipDerive, "Ord", "#[derive(Copy, Clone, ULE)] #[repr(transparent)] struct A(u8);",
         "#[derive(Copy, Clone, ULE)] #[repr(transparent)] struct A(u8);",
         "#[tessom::skip_derive(..)] is a helper attribute of #[make_ule] and #[make_varule], and has no meaning "
         "without one of them"},
        {lib::Macro::MisplacedFormat, "tessom::vecs::Index8", "fn f() {}", "fn f() {}",
         "#[tessom::format(..)] is a helper attribute of #[make_ule] and #[make_varule], and has no meaning without "
         "one of them"},
    };
    for (const Case& c : cases) {
        const syntax::TokenStream arguments = tokens(c.arguments);
        const syntax::TokenStream item = tokens(c.item);
        const syntax::Optional<syntax::TokenStream> output =
            lib::expand(c.macro, arguments.view(), item.view(), lib::Stack::Caller);
        ASSERT_TRUE(output) << c.item;
        EXPECT_TRUE(contains(*output, c.kept)) << test_support::compact(*output);
        EXPECT_EQ(headline(*output), c.headline) << c.item;
    }
}

}  // namespace
