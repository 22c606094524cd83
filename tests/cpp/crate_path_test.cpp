// `#[tessom(crate = path)]`: the forms a path may take, and what stays on
// the item. The refusals and where they point are in tests/ui.
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "syntax/ast.h"
#include "syntax/vector.h"
#include "utils/utils.h"

namespace {

using test_support::compact;

struct CratePathCase {
    const char* source;
    const char* path;  // "" for none
    const char* kept;  // the item's attributes afterwards
};

class CratePath : public ::testing::TestWithParam<CratePathCase> {};

TEST_P(CratePath, IsReadAndStripped) {
    const CratePathCase& c = GetParam();
    syntax::Item item = test_support::item(c.source);
    auto path = utils::extract_crate_path(item);
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(path->has_value() ? compact(**path) : "", test_support::normalized(c.path));
    syntax::TokenStream kept;
    for (const syntax::Attribute& attr : item.attrs) kept.append(attr.tokens);
    EXPECT_EQ(compact(kept), test_support::normalized(c.kept));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CratePath,
    ::testing::Values(
        CratePathCase{"#[derive(Clone)] struct A;", "", "#[derive(Clone)]"},
        CratePathCase{"#[tessom(crate = tess)] #[derive(Clone)] struct A;", "tess", "#[derive(Clone)]"},
        CratePathCase{"#[doc = \"a\"] #[tessom(crate = ::fw::tessom)] struct A;", ":: fw :: tessom", "#[doc = \"a\"]"},
        CratePathCase{"#[tessom(crate = crate::re::tessom,)] struct A;", "crate :: re :: tessom", ""},
        CratePathCase{"#[tessom[crate = super::tessom]] struct A;", "super :: tessom", ""},
        CratePathCase{"#[tessom()] #[tessom(crate = r#tess)] struct A;", "r#tess", ""},
        // Not the crate path: the kind-named helpers stay for the attribute
        // macros to read.
        CratePathCase{"#[tessom::derive(Debug)] #[tessom(crate = t)] struct A;", "t", "#[tessom::derive(Debug)]"}));

}  // namespace
