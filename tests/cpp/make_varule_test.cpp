// #[make_varule]: field classification, the pieces of the unsized tail, the
// encoding and conversions, the optional trait impls under every flag, and
// the checks with their messages, spans and whether the item survives.
// Whole expansions are in the viewer's golden files (tests/golden/make_varule*).
#include <string>

#include <gtest/gtest.h>

#include "make_varule/make_varule.h"
#include "support/test_support.h"
#include "syntax/optional.h"
#include "syntax/parser.h"
#include "syntax/printer.h"
#include "syntax/token.h"
#include "syntax/vector.h"

namespace {

using test_support::compact;
using test_support::contains;
using test_support::error_points_at;
using test_support::ident;
using test_support::normalized;

// The output as a build compiles it; the documentation's copy is tested
// on its own.
syntax::TokenStream expand(std::string_view source) {
    return test_support::as_built(syntax::render(make_varule::make_varule_impl(ident("FooULE"), test_support::item(source))));
}

// Neighbouring literals are joined with nothing between them, so the space that ends a piece is
// part of the message. Both the classification table and the driver table compare against this
// text exactly.
constexpr const char* identity_error =
    "Can only automatically detect corresponding VarULE types for path types that are Cow, Tessom, VarTessom, Box, "
    "String, or Vec";
// The limit is counted per kind of argument: `Cow<'a, 'b, str>` breaks it with two lifetimes and
// `Tessom<'a, u8, F>` with two type arguments.
constexpr const char* generics_error =
    "Can only automatically detect corresponding VarULE types for path types with at most one lifetime and at most "
    "one generic parameter";
// `VarTessom` has its own wording because it may carry a second type argument, the format.
// `VarTessom<'a, str, F, G>` goes one past that limit, while `VarTessom<str, F>` fails for want of
// a lifetime.
constexpr const char* var_tessom_generics_error =
    "Can only automatically detect corresponding VarULE types for `VarTessom` with one lifetime, one type and at most "
    "one format";

// Classification reads the type as written; the field is parsed from a
// one-field struct so that the type node is a real one.
std::string classify(const std::string& type, syntax::Optional<syntax::Token> custom = syntax::nullopt) {
    syntax::Item item = test_support::item("struct S<'a> { f: " + type + " }");
    auto kind = make_varule::UnsizedFieldKind::new_(item.fields.fields[0].ty, std::move(custom));
    if (!kind) return "error: " + test_support::headline(kind.error().message);
    return kind->debug() + " varule=" + syntax::to_source(kind->varule_ty().view()) +
           " encode=" + syntax::to_source(kind->encodeable_ty().view()) +
           " value=" + syntax::to_source(kind->encodeable_value(test_support::tokens("self.f")).view()) +
           (kind->has_tf() ? " tf" : " no-tf");
}

TEST(MakeVarULEClassification, EveryKindAndEveryMessage) {
    struct Case {
        std::string type;
        const char* custom;
        std::string expected;
    };
    const syntax::Vector<Case> cases = {
        {"&'a str", nullptr, "Ref(Str) varule=::core::primitive::str encode=::core::primitive::str value=& * self . f tf"},
        {"&'a mut [u8]", nullptr, "Ref(Slice(u8)) varule=[ u8 ] encode=[ u8 ] value=& * self . f tf"},
        {"String", nullptr, "Growable(Str) varule=::core::primitive::str encode=::core::primitive::str value=& * self . f no-tf"},
        // Lists of values that are no ULE types keep each value's own form;
        // an element named by itself is a ULE type or a #[make_varule]
        // struct, which its trait tells apart; borrowed, it is lent back
        // where it is a ULE type.
        {"Vec<String>", nullptr,
         "List(Vec, Growable(Str)) varule=tessom :: VarTessomSlice < ::core::primitive::str > encode=[ String ] "
         "value=& * self . f no-tf"},
        {"Box<[Option<&'a [u8]>]>", nullptr,
         "List(Box, Optional(Ref(Slice(u8)))) varule=tessom :: VarTessomSlice < tessom :: ule :: OptionVarULE < [ u8 "
         "] > > encode=[ Option < & 'a [ u8 ] > ] value=& * self . f no-tf"},
        {"&'a [Sub<'a>]", nullptr,
         "List(Ref, Named(Sub < 'a >)) varule=< Sub < 'static > as tessom :: ListElement > :: List < tessom :: vecs :: Index16 > encode=[ Sub < 'a "
         "> ] value=& * self . f tf"},
        {"Vec<Sub<'a>>", nullptr,
         "List(Vec, Named(Sub < 'a >)) varule=< Sub < 'static > as tessom :: ListElement > :: List < tessom :: vecs :: Index16 > encode=[ Sub < 'a "
         "> ] value=& * self . f no-tf"},
        {"Cow<'a, [Vec<String>]>", nullptr,
         "List(Cow, List(Vec, Growable(Str))) varule=tessom :: VarTessomSlice < tessom :: VarTessomSlice < "
         "::core::primitive::str > > encode=[ Vec < String > ] value=& * self . f no-tf"},
        {"Vec<Option<u8>>", nullptr,
         "Growable(Slice(Option < u8 >)) varule=[ Option < u8 > ] encode=[ Option < u8 > ] value=& * self . f no-tf"},
        // An optional value of a form is that form behind a tag.
        {"Option<Cow<'a, str>>", nullptr,
         "Optional(Cow(Str)) varule=tessom :: ule :: OptionVarULE < ::core::primitive::str > encode=Option < Cow < 'a "
         ", str > > value=& self . f tf"},
        {"Option<String>", nullptr,
         "Optional(Growable(Str)) varule=tessom :: ule :: OptionVarULE < ::core::primitive::str > encode=Option < "
         "String > value=& self . f no-tf"},
        {"Option<Inner<'a>>", "InnerULE",
         "Optional(Custom(Inner < 'a >, InnerULE)) varule=tessom :: ule :: OptionVarULE < InnerULE > encode=Option < "
         "Inner < 'a > > value=& self . f tf"},
        {"Option<u32>", nullptr, std::string("error: ") + identity_error},
        {"TessomMap<'a, str, u32>", nullptr,
         "Map(str, u32) varule=tessom :: TessomMapSlice < str , u32 > encode=TessomMap < 'a , str , u32 > value=& "
         "self . f tf"},
        {"TessomMap<'a, str, u32, Index16>", nullptr,
         "Map(str, u32, Index16) varule=tessom :: TessomMapSlice < str , u32 , Index16 > encode=TessomMap < 'a , "
         "str , u32 , Index16 > value=& self . f tf"},
        {"::Vec<u8>", nullptr, "Growable(Slice(u8)) varule=[ u8 ] encode=[ u8 ] value=& * self . f no-tf"},
        {"Box<str>", nullptr, "Boxed(Str) varule=::core::primitive::str encode=::core::primitive::str value=& * self . f no-tf"},
        {"Box<[u32]>", nullptr, "Boxed(Slice(u32)) varule=[ u32 ] encode=[ u32 ] value=& * self . f no-tf"},
        {"Cow<'a, [u8]>", nullptr, "Cow(Slice(u8)) varule=[ u8 ] encode=[ u8 ] value=& * self . f tf"},
        {"VarTessomCow<'a, str>", nullptr, "VarTessomCow(Str) varule=::core::primitive::str encode=::core::primitive::str value=& * self . f tf"},
        {"Tessom<'a, u16>", nullptr,
         "Tessom(u16) varule=tessom :: TessomSlice < u16 > encode=tessom :: TessomSlice < u16 > value=& * self . f tf"},
        {"VarTessom<'a, str>", nullptr,
         "VarTessom(str) varule=tessom :: VarTessomSlice < str > encode=tessom :: VarTessomSlice < str > "
         "value=& * self . f tf"},
        {"VarTessom<'a, str, tessom::vecs::Index8>", nullptr,
         "VarTessom(str, tessom :: vecs :: Index8) varule=tessom :: VarTessomSlice < str, tessom :: vecs :: Index8 > "
         "encode=tessom :: VarTessomSlice < str, tessom :: vecs :: Index8 > value=& * self . f tf"},
        {"inner::Inner<'a>", "InnerULE",
         "Custom(inner :: Inner < 'a >, InnerULE) varule=InnerULE encode=inner :: Inner < 'a > value=& self . f tf"},
        // A custom name does not turn a reference into anything else.
        {"&'a str", "Ignored", "Ref(Str) varule=::core::primitive::str encode=::core::primitive::str value=& * self . f tf"},
        {"(u8, u8)", "Ignored",
         "error: Can only automatically detect corresponding VarULE types for path and reference types"},
        {"[u8; 4]", nullptr,
         "error: Can only automatically detect corresponding VarULE types for path and reference types"},
        {"(Cow<'a, str>)", nullptr,
         "error: Can only automatically detect corresponding VarULE types for path and reference types"},
        {"std::borrow::Cow<'a, str>", nullptr,
         "error: Can only automatically detect corresponding VarULE types for path types with a single path segment"},
        {"Fn(u8) -> u8", nullptr,
         "error: Can only automatically detect corresponding VarULE types for path types with none or angle "
         "bracketed generics"},
        {"Cow<'a, 'b, str>", nullptr, std::string("error: ") + generics_error},
        {"Tessom<'a, u8, F>", nullptr, std::string("error: ") + generics_error},
        {"VarTessom<str, F>", nullptr, std::string("error: ") + var_tessom_generics_error},
        {"VarTessom<'a, str, F, G>", nullptr, std::string("error: ") + var_tessom_generics_error},
        {"VarTessom<'a, 'a, str>", nullptr, std::string("error: ") + var_tessom_generics_error},
        {"VarTessom<'a>", nullptr, std::string("error: ") + var_tessom_generics_error},
        {"Cow<'a>", nullptr,
         "error: Can only automatically detect corresponding VarULE types for `Cow` with a type argument"},
        {"VarTessom<'a, str, N = 3>", nullptr, std::string("error: ") + var_tessom_generics_error},
        {"Cow<str>", nullptr, std::string("error: ") + identity_error},
        {"Vec<'a, u8>", nullptr, std::string("error: ") + identity_error},
        {"String<T>", nullptr, std::string("error: ") + identity_error},
        {"str", nullptr, std::string("error: ") + identity_error},
        {"u32", nullptr, std::string("error: ") + identity_error},
        {"Box<String>", nullptr,
         "error: Cannot automatically detect corresponding VarULE type for non-str path type inside a Box"},
        {"&'a String", nullptr,
         "error: Cannot automatically detect corresponding VarULE type for non-str path type inside a reference"},
        {"&'a [u8; 4]", nullptr,
         "error: Cannot automatically detect corresponding VarULE type for non-slice/path type inside a reference"},
        {"Cow<'a, ::str>", nullptr,
         "error: Cannot automatically detect corresponding VarULE type for non-str path type inside a Cow"},
        {"VarTessomCow<'a, (u8,)>", nullptr,
         "error: Cannot automatically detect corresponding VarULE type for non-slice/path type inside a "
         "VarTessomCow"},
    };
    for (const Case& c : cases) {
        syntax::Optional<syntax::Token> custom;
        if (c.custom) custom = ident(c.custom);
        // Messages are prose (backquotes included), not tokens: compared as written.
        std::string actual = classify(c.type, custom);
        if (c.expected.rfind("error: ", 0) == 0) {
            EXPECT_EQ(actual, c.expected) << c.type;
        } else {
            EXPECT_EQ(normalized(actual), normalized(c.expected)) << c.type;
        }
    }
}

// The unsized tail for the layouts the driver can ask for.
TEST(MakeVarULEGroup, SingleAndMultiLayouts) {
    struct Case {
        const char* item;
        const char* format;
        const char* varule_ty;
        const char* setter;
        const char* accessor;
        const char* encode_len;
        bool multi;
    };
    const syntax::Vector<Case> cases = {
        {"struct Foo<'a> { a: u32, pub name: Cow<'a, str> }", nullptr, "::core::primitive::str", "name :", "name",
         "<::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.name, )", false},
        // A format is only used by the multi layout.
        {"struct Foo<'a>(u8, Cow<'a, str>);", "F", "::core::primitive::str", "", "1",
         "<::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.1, )", false},
        {"struct Foo<'a> { a: Cow<'a, str>, b: Vec<u32> }", nullptr,
         "tessom::ule::MultiFieldsULE::<2usize, tessom::vecs::Index16>", "__tessom_unsized_fields :", "__tessom_unsized_fields",
         "tessom::ule::MultiFieldsULE::<2usize, tessom::vecs::Index16>::compute_encoded_len_for(["
         "<::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.a, ), "
         "<[u32] as tessom::ule::EncodeAsVarULE<[u32]>>::encode_var_ule_len(&*self.b, )])",
         true},
        {"struct Foo(u8, String, String);", "F", "tessom::ule::MultiFieldsULE::<2usize, F>", "", "1",
         "tessom::ule::MultiFieldsULE::<2usize, F>::compute_encoded_len_for(["
         "<::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.1, ), "
         "<::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.2, )])",
         true},
    };
    for (const Case& c : cases) {
        syntax::Item item = test_support::item(c.item);
        syntax::Vector<make_varule::UnsizedField> fields;
        for (std::size_t i = 0; i < item.fields.size(); ++i) {
            auto field = make_varule::UnsizedField::new_(item.fields.fields[i], i, syntax::nullopt);
            if (field) fields.push_back(std::move(*field));
        }
        syntax::Optional<syntax::TokenStream> format;
        if (c.format) format = test_support::tokens(c.format);
        auto group = make_varule::UnsizedFields::new_(std::move(fields), std::move(format));
        EXPECT_TOKENS(group.varule_ty(), c.varule_ty) << c.item;
        EXPECT_TOKENS(group.varule_setter(), c.setter) << c.item;
        EXPECT_TOKENS(group.varule_accessor(), c.accessor) << c.item;
        EXPECT_TOKENS(group.encode_len(), c.encode_len) << c.item;
        EXPECT_EQ(group.varule_validator().has_value(), c.multi) << c.item;
        EXPECT_EQ(group.maybe_multi_getters().has_value(), c.multi) << c.item;
    }
}

TEST(MakeVarULEGroup, MultiTailValidatesWritesAndReadsEachFieldByPosition) {
    syntax::Item item = test_support::item("struct Foo(u8, String, &'a [u8]);");
    syntax::Vector<make_varule::UnsizedField> fields;
    for (std::size_t i = 1; i < 3; ++i) fields.push_back(*make_varule::UnsizedField::new_(item.fields.fields[i], i, {}));
    auto group = make_varule::UnsizedFields::new_(std::move(fields), syntax::nullopt);
    EXPECT_TOKENS(*group.varule_validator(), R"(
        let __tessom_multi =
            tessom::ule::MultiFieldsULE::<2usize, tessom::vecs::Index16>::parse_bytes(__tessom_last_field_bytes)
                .map_err(|_| tessom::ule::UleError::parse::<Self>())?;
        unsafe {
            __tessom_multi.validate_field_at_depth::<::core::primitive::str>(0usize, __tessom_depth + 1)
                .map_err(|__tessom_error| __tessom_error.in_field::<Self>("1"))?;
            __tessom_multi.validate_field_at_depth::<[u8]>(1usize, __tessom_depth + 1)
                .map_err(|__tessom_error| __tessom_error.in_field::<Self>("2"))?;
        }
    )");
    EXPECT_TOKENS(*group.maybe_multi_getters(), R"(
        #[doc = "The value of tuple struct field #1, read in place"]
        pub fn field_1(&self) -> &::core::primitive::str {
            unsafe { self.1.get_field::<::core::primitive::str>(0usize) }
        }
        #[doc = "The value of tuple struct field #2, read in place"]
        pub fn field_2(&self) -> &[u8] {
            unsafe { self.1.get_field::<[u8]>(1usize) }
        }
    )");
    EXPECT_TOKENS(group.encode_write(test_support::tokens("out")), R"(
        let __tessom_lengths = [
            <::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.1, ),
            <[u8] as tessom::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.2, )
        ];
        let mut __tessom_multi = tessom::ule::MultiFieldsULE::<2usize, tessom::vecs::Index16>
            ::new_from_lengths_uninit(__tessom_lengths, out);
        unsafe {
            __tessom_multi.set_field_at::<::core::primitive::str, ::core::primitive::str>(0usize, &*self.1);
            __tessom_multi.set_field_at::<[u8], [u8]>(1usize, &*self.2);
        }
    )");
    EXPECT_FALSE(group.has_tf());
}

// Follows the conversions from the companion back to the struct through four situations: a single
// tail, the same with From skipped, a shared tail, and structs with an owning field.
TEST(MakeVarULEConversions, BorrowingFieldsGetTessomFromAndFrom) {
    syntax::TokenStream output = expand("struct Foo<'a> { a: u32, name: Cow<'a, str> }");
    // Both hold under the guards that the companion's field types meet.
    const char* tessom_from = R"(
        impl<'a> tessom::__tessom_internal_reexport::TessomFrom<'a, FooULE> for Foo<'a>
        where
            for<'__tessom> u32: tessom::ule::AsULE,
            for<'__tessom> ::core::primitive::str: tessom::ule::VarULE,
            for<'__tessom> ::core::primitive::str: tessom::ule::EncodeAsVarULE<::core::primitive::str>
        {
            fn tessom_from(__tessom_other: &'a FooULE) -> Self {
                Self {
                    a: <u32 as tessom::ule::AsULE>::from_unaligned(__tessom_other.a),
                    name: <Cow<'a, str> as tessom::__tessom_internal_reexport::TessomFrom<'a, ::core::primitive::str>>
                        ::tessom_from(&__tessom_other.name)
                }
            }
        }
    )";
    // From only forwards to TessomFrom, so the field-by-field work exists once and the two
    // conversions cannot drift apart. It also means that From can be left out on its own, but not
    // the other way round.
    const char* from = R"(
        impl<'a> ::core::convert::From<&'a FooULE> for Foo<'a>
        where
            for<'__tessom> u32: tessom::ule::AsULE,
            for<'__tessom> ::core::primitive::str: tessom::ule::VarULE,
            for<'__tessom> ::core::primitive::str: tessom::ule::EncodeAsVarULE<::core::primitive::str>
        {
            fn from(__tessom_other: &'a FooULE) -> Self {
                <Self as tessom::__tessom_internal_reexport::TessomFrom<'a, FooULE>>::tessom_from(__tessom_other)
            }
        }
    )";
    // Searching for the two texts joined together also checks that From follows TessomFrom
    // directly, with nothing between them.
    EXPECT_TRUE(contains(output, std::string(tessom_from) + from)) << compact(output);

    // The skip must remove From alone, so the same TessomFrom text as above is expected to be
    // still there.
    syntax::TokenStream skipped = expand("#[tessom::skip_derive(From)] struct Foo<'a> { a: u32, name: Cow<'a, str> }");
    EXPECT_TRUE(contains(skipped, tessom_from));
    // The full path matters: TessomFrom also ends in `From`, but it lives under
    // `tessom::__tessom_internal_reexport` and so does not match this search.
    EXPECT_FALSE(contains(skipped, "::core::convert::From"));

    // With a shared tail the Cow and the Tessom are no longer fields of the companion, so the
    // conversion reaches them through `field_1()` and `field_2()`. The sized `u8` is still read as
    // the plain field `.0`.
    syntax::TokenStream multi = expand("struct Foo<'a>(u8, Cow<'a, str>, Tessom<'a, u16>);");
    EXPECT_TRUE(contains(multi, R"(
        Self(
            <u8 as tessom::ule::AsULE>::from_unaligned(__tessom_other.0),
            <Cow<'a, str> as tessom::__tessom_internal_reexport::TessomFrom<'a, ::core::primitive::str>>
                ::tessom_from(&__tessom_other.field_1()),
            <Tessom<'a, u16> as tessom::__tessom_internal_reexport::TessomFrom<'a, tessom::TessomSlice<u16>>>
                ::tessom_from(&__tessom_other.field_2())
        )
    )")) << compact(multi);

    // An owning field: neither conversion, and no error with or without a lifetime.
    for (const char* owning : {"struct Foo { x: u8, s: String }", "struct Foo<'a> { x: &'a str, s: String }"}) {
        // The second struct has a borrowed `x` beside the owning `s`, which shows that a single
        // owning field is enough to suppress the conversions.
        syntax::TokenStream none = expand(owning);
        EXPECT_FALSE(contains(none, "TessomFrom<'a, FooULE>")) << owning;
        EXPECT_EQ(test_support::error_message(none), "") << owning;
    }
}

TEST(MakeVarULEEncode, NoLifetimeAndNoSizedFields) {
    syntax::TokenStream output = expand("#[tessom::skip_derive(Ord)] struct Foo { name: String }");
    EXPECT_TRUE(contains(output, R"(
        unsafe impl tessom::ule::EncodeAsVarULE<FooULE> for Foo
        where
            for<'__tessom> ::core::primitive::str: tessom::ule::VarULE,
            for<'__tessom> ::core::primitive::str: tessom::ule::EncodeAsVarULE<::core::primitive::str>
        {
            fn encode_var_ule_as_slices<__TessomR>(
                &self,
                __tessom_cb: impl ::core::ops::FnOnce(&[&[::core::primitive::u8]]) -> __TessomR,
            ) -> __TessomR {
                ::core::unreachable!("other two methods implemented")
            }
            #[track_caller]
            fn encode_var_ule_len(&self) -> ::core::primitive::usize {
                <::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.name, )
            }
            fn try_encode_var_ule_len(&self)
                -> ::core::result::Result<::core::primitive::usize, tessom::vecs::IndexOverflowError> {
                let __tessom_tail_len: ::core::primitive::usize =
                    <::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::try_encode_var_ule_len(&*self.name, )?;
                ::core::result::Result::Ok(__tessom_tail_len)
            }
            #[track_caller]
            fn encode_var_ule_write(&self, __tessom_dst: &mut [::core::primitive::u8]) {
                tessom::ule::write_through_uninit::<FooULE, Self>(self, __tessom_dst)
            }
            #[track_caller]
            fn encode_var_ule_write_uninit(
                &self,
                mut __tessom_dst: &mut [::core::mem::MaybeUninit<::core::primitive::u8>],
            ) {
                ::core::debug_assert_eq!(
                    <Self as tessom::ule::EncodeAsVarULE<FooULE>>::encode_var_ule_len(self), __tessom_dst.len());
                let __tessom_zero: ::core::primitive::usize = 0;
                #[expect(clippy::indexing_slicing)]
                let __tessom_out = &mut __tessom_dst[__tessom_zero..];
                <::core::primitive::str as tessom::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_write_uninit(&*self.name, __tessom_out)
            }
        }
    )")) << compact(output);
    EXPECT_TRUE(contains(output, "unsafe impl tessom::ule::EncodeAsVarULE<FooULE> for &'_ Foo"));
    EXPECT_TRUE(contains(output, "#[repr(transparent)]"));
}

// The eight optional pieces, written once; each flag combination must give
// exactly the pieces it switches on, in their order. The struct is named
// with its lifetime written out, as `rust_2018_idioms` wants.
const char* const ordering_impls = R"(
    impl ::core::cmp::PartialOrd for FooULE GUARD_ORD {
        fn partial_cmp(&self, __tessom_other: &Self) -> ::core::option::Option<::core::cmp::Ordering> {
            ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, __tessom_other))
        }
    }
    impl ::core::cmp::Ord for FooULE GUARD_ORD {
        fn cmp(&self, __tessom_other: &Self) -> ::core::cmp::Ordering {
            let __tessom_this = <Foo<'_> as tessom::__tessom_internal_reexport::TessomFrom<FooULE>>::tessom_from(self);
            let __tessom_other =
                <Foo<'_> as tessom::__tessom_internal_reexport::TessomFrom<FooULE>>::tessom_from(__tessom_other);
            <Foo<'_> as ::core::cmp::Ord>::cmp(&__tessom_this, &__tessom_other)
        }
    }
)";
// Equality compares the encoded bytes and never rebuilds a Foo, so unlike the ordering impls it
// needs nothing from Foo and carries only the plain guard.
const char* const equality_impls = R"(
    impl ::core::cmp::PartialEq for FooULE GUARD {
        fn eq(&self, __tessom_other: &Self) -> ::core::primitive::bool {
            <Self as tessom::ule::VarULE>::as_bytes(self) == <Self as tessom::ule::VarULE>::as_bytes(__tessom_other)
        }
    }
    impl ::core::cmp::Eq for FooULE GUARD {}
)";
// FooULE is unsized, so the owned form has to be a Box, while the borrowed form handed out is
// FooULE itself.
const char* const map_kv_impl = R"(
    impl<'__tessom_a> tessom::maps::TessomMapKV<'__tessom_a> for FooULE GUARD {
        type Container = tessom::VarTessom<'__tessom_a, FooULE>;
        type Slice = tessom::VarTessomSlice<FooULE>;
        type GetType = FooULE;
        type OwnedType = tessom::__tessom_internal_reexport::boxed::Box<FooULE>;
    }
)";
// Human-readable formats go through Foo, so the output has the shape of Foo's own Serialize. Other
// formats get the raw bytes, which need no conversion. The guard asks for Foo's Serialize because
// of the first branch.
const char* const serialize_impl = R"(
    impl tessom::__tessom_internal_reexport::serde::Serialize for FooULE GUARD_SERIALIZE {
        fn serialize<__TessomS>(&self, __tessom_serializer: __TessomS)
            -> ::core::result::Result<__TessomS::Ok, __TessomS::Error>
        where __TessomS: tessom::__tessom_internal_reexport::serde::Serializer {
            if __tessom_serializer.is_human_readable() {
                let __tessom_this = <Foo<'_> as tessom::__tessom_internal_reexport::TessomFrom<FooULE>>::tessom_from(self);
                <Foo<'_> as tessom::__tessom_internal_reexport::serde::Serialize>::serialize(&__tessom_this, __tessom_serializer)
            } else {
                __tessom_serializer.serialize_bytes(<Self as tessom::ule::VarULE>::as_bytes(self))
            }
        }
    }
)";
// There are two impls because the targets can do different things. The Box owns its data, so it
// can be built from either kind of format, and its human-readable branch is what requires Foo to
// be Deserialize. The reference must point into the input itself, so it accepts only bytes,
// reports an error for human-readable formats, and manages with the plain guard.
const char* const deserialize_impls = R"(
    impl<'__tessom_de> tessom::__tessom_internal_reexport::serde::Deserialize<'__tessom_de>
        for tessom::__tessom_internal_reexport::boxed::Box<FooULE> GUARD_DESERIALIZE {
        fn deserialize<__TessomD>(__tessom_deserializer: __TessomD) -> ::core::result::Result<Self, __TessomD::Error>
        where __TessomD: tessom::__tessom_internal_reexport::serde::Deserializer<'__tessom_de> {
            if __tessom_deserializer.is_human_readable() {
                let __tessom_this =
                    <Foo<'_> as tessom::__tessom_internal_reexport::serde::Deserialize>::deserialize(__tessom_deserializer)?;
                tessom::ule::try_encode_varule_to_box(&__tessom_this)
                    .map_err(tessom::__tessom_internal_reexport::serde::de::Error::custom)
            } else {
                tessom::__tessom_internal_reexport::deserialize_boxed_bytes::<FooULE, __TessomD>(__tessom_deserializer)
            }
        }
    }
    impl<'__tessom_a, '__tessom_de: '__tessom_a> tessom::__tessom_internal_reexport::serde::Deserialize<'__tessom_de>
        for &'__tessom_a FooULE GUARD {
        fn deserialize<__TessomD>(__tessom_deserializer: __TessomD) -> ::core::result::Result<Self, __TessomD::Error>
        where __TessomD: tessom::__tessom_internal_reexport::serde::Deserializer<'__tessom_de> {
            if !__tessom_deserializer.is_human_readable() {
                let __tessom_bytes = <&[::core::primitive::u8] as tessom::__tessom_internal_reexport::serde::Deserialize>
                    ::deserialize(__tessom_deserializer)?;
                <FooULE as tessom::ule::VarULE>::parse_bytes(__tessom_bytes)
                    .map_err(tessom::__tessom_internal_reexport::serde::de::Error::custom)
            } else {
                ::core::result::Result::Err(tessom::__tessom_internal_reexport::serde::de::Error::custom(
                    "&FooULE can only deserialize in zero-copy ways"))
            }
        }
    }
)";
// Printing goes through Foo, so a companion shows up exactly as the struct would. This is what
// ties the impl to Foo's own Debug in its guard.
const char* const debug_impl = R"(
    impl ::core::fmt::Debug for FooULE GUARD_DEBUG {
        fn fmt(&self, __tessom_f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
            let __tessom_this = <Foo<'_> as tessom::__tessom_internal_reexport::TessomFrom<FooULE>>::tessom_from(self);
            <Foo<'_> as ::core::fmt::Debug>::fmt(&__tessom_this, __tessom_f)
        }
    }
)";
// The Box is needed because an unsized FooULE cannot be returned by value.
const char* const to_owned_impl = R"(
    impl tessom::__tessom_internal_reexport::borrow::ToOwned for FooULE GUARD {
        type Owned = tessom::__tessom_internal_reexport::boxed::Box<Self>;
        fn to_owned(&self) -> Self::Owned {
            tessom::ule::encode_varule_to_box(self)
        }
    }
)";
// Hashes the same bytes that the equality impl compares. Two companions that are equal therefore
// hash alike, as Hash requires of types that are also Eq.
const char* const hash_impl = R"(
    #[expect(clippy::derive_hash_xor_eq)]
    impl ::core::hash::Hash for FooULE GUARD {
        fn hash<__TessomH>(&self, __tessom_state: &mut __TessomH) where __TessomH: ::core::hash::Hasher {
            ::core::hash::Hasher::write(__tessom_state, <FooULE as tessom::ule::VarULE>::as_bytes(self));
        }
    }
)";

// The guard the driver gives the companion of `struct Foo<'a> { name: &'a str }`.
constexpr const char* guard = "where for<'__tessom> ::core::primitive::str: tessom::ule::VarULE";

// The impls that go through the struct's own trait hold only under it too.
std::string with_guard(std::string piece) {
    // The order matters: `GUARD` is the beginning of the other four names, so it must come last.
    // If it were replaced first, `GUARD_ORD` would turn into the plain guard followed by a stray
    // `_ORD`. The Deserialize entry names `'__tessom_de` directly, since that lifetime is declared
    // by the impl, while the others quantify over `'__tessom` with `for<>`.
    const std::pair<const char*, std::string> guards[] = {
        {"GUARD_ORD", std::string(guard) + ", for<'__tessom> Foo<'__tessom>: ::core::cmp::Ord"},
        {"GUARD_DEBUG", std::string(guard) + ", for<'__tessom> Foo<'__tessom>: ::core::fmt::Debug"},
        {"GUARD_SERIALIZE",
         std::string(guard) + ", for<'__tessom> Foo<'__tessom>: tessom::__tessom_internal_reexport::serde::Serialize"},
        {"GUARD_DESERIALIZE",
         std::string(guard) + ", Foo<'__tessom_de>: tessom::__tessom_internal_reexport::serde::Deserialize<'__tessom_de>"},
        {"GUARD", guard},
    };
    for (const auto& [placeholder, replacement] : guards) {
        const std::string_view name(placeholder);
        // Repeats because a piece can hold a placeholder more than once; ordering_impls has
        // `GUARD_ORD` twice. Each search starts again from the front, so the loop ends only as
        // long as no replacement contains the name it replaces.
        for (std::size_t at = piece.find(name); at != std::string::npos; at = piece.find(name))
            piece.replace(at, name.size(), replacement);
    }
    return piece;
}

TEST(MakeVarULETraitImpls, FlagsSwitchExactlyTheirPieces) {
    struct Case {
        const char* attrs;
        syntax::Vector<const char*> pieces;
    };
    const syntax::Vector<Case> cases = {
        {"", {ordering_impls, equality_impls, map_kv_impl, to_owned_impl}},
        {"#[tessom::derive(Serialize, Deserialize, Debug, Hash)]",
         {ordering_impls, equality_impls, map_kv_impl, serialize_impl, deserialize_impls, debug_impl, to_owned_impl,
          hash_impl}},
        {"#[tessom::skip_derive(Ord)]", {equality_impls, map_kv_impl, to_owned_impl}},
        {"#[tessom::skip_derive(TessomMapKV)]", {ordering_impls, equality_impls, to_owned_impl}},
        {"#[tessom::skip_derive(ToOwned)]", {ordering_impls, equality_impls, map_kv_impl}},
        {"#[tessom::skip_derive(From)]", {ordering_impls, equality_impls, map_kv_impl, to_owned_impl}},
        {"#[tessom::skip_derive(Ord, TessomMapKV, ToOwned)] #[tessom::derive(Deserialize)]",
         {equality_impls, deserialize_impls}},
    };
    for (const Case& c : cases) {
        syntax::Item item = test_support::item(std::string(c.attrs) + " struct Foo<'a> { name: &'a str }");
        auto attrs = utils::extract_attributes_common(item.attrs, item.span(), true);
        ASSERT_TRUE(attrs) << c.attrs;
        make_varule::TraitImpls impls =
            make_varule::make_trait_impls(test_support::tokens("Foo<'_>"), test_support::tokens("Foo<'__tessom>"),
                                          test_support::tokens("Foo<'__tessom_de>"), ident("FooULE"), *attrs,
                                          test_support::tokens(guard));
        syntax::TokenStream all;
        for (const syntax::TokenStream* piece : {&impls.ordering, &impls.equality, &impls.map_kv, &impls.serialize,
                                                 &impls.deserialize, &impls.debug, &impls.to_owned, &impls.hash})
            all.append(*piece);
        std::string expected;
        for (const char* piece : c.pieces) expected += with_guard(piece);
        EXPECT_TOKENS(all, expected) << c.attrs;

        // The driver emits them last, in this order, before the field checks;
        // the serde impls inside the runtime's macro that needs its feature.
        syntax::TokenStream output = expand(std::string(c.attrs) + " struct Foo<'a> { name: &'a str }");
        std::string text = compact(output);
        const bool serde = !impls.serialize.empty() || !impls.deserialize.empty();
        if (serde) {
            EXPECT_NE(text.find(normalized("tessom::__tessom_with_serde!")), std::string::npos) << c.attrs;
            for (const syntax::TokenStream* piece : {&impls.serialize, &impls.deserialize}) {
                if (!piece->empty()) {
                    EXPECT_NE(text.find(compact(*piece)), std::string::npos) << c.attrs;
                }
            }
        }
        if (!serde) {
            EXPECT_NE(text.find(compact(all) + " " + compact(impls.unrequested) + " const _ : ( ) ="),
                      std::string::npos)
                << c.attrs;
        }
        // `Debug` and `Hash` not asked for get their placeholders, and only then.
        EXPECT_EQ(contains(impls.unrequested, "tessom::requirements::TessomDeriveDebug"), impls.debug.empty());
        EXPECT_EQ(contains(impls.unrequested, "tessom::requirements::TessomDeriveHash"), impls.hash.empty());
    }
}

// A struct that cannot be rebuilt without copying prints the fields its
// companion reads, in their order and under their conditions, and needs no
// `Debug` of its own; with a rebuild, the struct's `Debug` is used.
TEST(MakeVarULETraitImpls, DebugWithoutARebuildPrintsTheFieldsReadInPlace) {
    const char* owning = R"(
        #[tessom::derive(Debug)] #[tessom::skip_derive(Ord)]
        struct Foo { name: String, #[cfg(feature = "x")] n: u16, tags: Vec<String>, r#type: Option<String> }
    )";
    syntax::TokenStream output = expand(owning);
    EXPECT_TRUE(contains(output, R"(
        fn fmt(&self, __tessom_f: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
            let mut __tessom_fields = ::core::fmt::Formatter::debug_struct(__tessom_f, "Foo");
            ::core::fmt::DebugStruct::field(&mut __tessom_fields, "name", &self.name());
            #[cfg(feature = "x")]
            ::core::fmt::DebugStruct::field(
                &mut __tessom_fields, "n", &<u16 as tessom::ule::AsULE>::from_unaligned(self.n));
            ::core::fmt::DebugStruct::field(&mut __tessom_fields, "tags", &self.tags());
            ::core::fmt::DebugStruct::field(&mut __tessom_fields, "type", &self.r#type());
            ::core::fmt::DebugStruct::finish(&mut __tessom_fields)
        }
    )")) << compact(output);
    EXPECT_FALSE(contains(output, "__tessom_prints::<Foo>"));
    EXPECT_FALSE(contains(output, "TessomFrom<FooULE>"));

    // One optional field is read through its getter, one other as the tail.
    EXPECT_TRUE(contains(expand("#[tessom::derive(Debug)] #[tessom::skip_derive(Ord)] struct Foo(u8, Option<String>);"),
                         "::core::fmt::DebugTuple::field(&mut __tessom_fields, &self.field_1());"));
    EXPECT_TRUE(contains(expand("#[tessom::derive(Debug)] #[tessom::skip_derive(Ord)] struct Foo { s: String }"),
                         R"(::core::fmt::DebugStruct::field(&mut __tessom_fields, "s", &&self.s);)"));

    for (const char* rebuilt :
         {"#[tessom::derive(Debug)] struct Foo<'a> { name: &'a str }",
          "#[tessom::derive(Debug)] #[tessom::skip_derive(From)] struct Foo<'a> { name: &'a str }"}) {
        syntax::TokenStream through_struct = expand(rebuilt);
        EXPECT_TRUE(contains(through_struct, "<Foo<'_> as ::core::fmt::Debug>::fmt(&__tessom_this, __tessom_f)"))
            << rebuilt;
        EXPECT_TRUE(contains(through_struct, "__tessom_prints::<Foo<'_>>();")) << rebuilt;
    }
}

TEST(MakeVarULEDriver, ChecksInOrderWithTheirSpans) {
    struct Case {
        const char* source;
        std::string message;
        std::string points_at;
    };
    const std::string last_field_path =
        "Can only automatically detect corresponding VarULE types for path and reference types";
    const syntax::Vector<Case> cases = {
        {"struct Foo<T> { a: T }",
         "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime",
         "< T >"},
        {"struct Foo<const N: usize> { a: &'static str }",
         "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime",
         "< const N : usize >"},
        {"struct Foo<'a, 'b> { a: &'a str }",
         "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime",
         "< 'a , 'b >"},
        // Generics win over helper attributes, even on an enum.
        {"#[tessom::foo] enum Foo<T> { A(T) }",
         "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime",
         "< T >"},
        // Helper attributes win over lifetime bounds and the struct check.
        {"#[tessom::foo] struct Foo<'a: 'static> { a: &'a str }", "Found unknown or duplicate attribute for #[make_varule]",
         "# [ tessom :: foo ]"},
        {"struct Foo<'a: 'static> { a: &'a str }", "#[make_varule] must be applied to a struct without lifetime bounds",
         "< 'a : 'static >"},
        {"struct Foo<'a:> { a: &'a str }", "#[make_varule] must be applied to a struct without lifetime bounds",
         "< 'a : >"},
        {"#[tessom::format(A)] #[tessom::format(B)] struct Foo<'a> { a: &'a str }",
         "Can only specify a single VarTessomFormat via #[tessom::format(..)]", "# [ tessom :: format ( B ) ]"},
        {"enum Foo { A }", "#[make_varule] must be applied to a struct", "enum Foo { A }"},
        {"union Foo { a: u8 }", "#[make_varule] must be applied to a struct", "union Foo { a : u8 }"},
        {"struct Foo;", "#[make_varule] must be applied to a struct with at least one field", "struct Foo ;"},
        {"struct Foo {}", "#[make_varule] must be applied to a struct with at least one field", "struct Foo { }"},
        {"struct Foo { #[tessom::varule(A, B)] a: String }", "Found multiple #[tessom::varule()] on one field", "B"},
        {"struct Foo { #[tessom::other] a: String, #[tessom::varule(A, B)] b: String }",
         "Found unusable #[tessom::] attrs on field, only #[tessom::varule()] supported", "# [ tessom :: other ]"},
        // No unsized field: the last field's own message, at that field.
        {"struct Foo { a: u8, #[doc = \"x\"] b: (u8, u8) }", last_field_path, "# [ doc = \"x\" ] b : ( u8 , u8 )"},
        // A sized field that holds variable-size data can have no unaligned
        // form: refused at its type, saying how it would be unsized.
        {"struct Foo { a: String, b: Box<String> }",
         "Cannot automatically detect corresponding VarULE type for non-str path type inside a Box",
         "b : Box < String >"},
        {"struct Foo<'a> { a: &'a str, b: Name<'a> }", identity_error, "b : Name < 'a >"},
        {"struct Foo<'a> { a: &'a str, b: Option<Name<'a>> }", identity_error, "b : Option < Name < 'a > >"},
        {"struct Foo<'a> { a: &'a str, b: Option<Box<String>> }",
         "Cannot automatically detect corresponding VarULE type for non-str path type inside a Box",
         "b : Option < Box < String > >"},
        {"struct Foo<'a> { a: &'a str, b: [&'a u8; 2] }",
         "#[make_varule] cannot store `[&'a u8; 2]`: it holds variable-size data, but is not one of the unsized "
         "forms",
         "b : [ & 'a u8 ; 2 ]"},
        {"struct Foo { a: Vec<u8>, b: u32 }", "", ""},
        {"struct Foo(u8, Box<String>);",
         "Cannot automatically detect corresponding VarULE type for non-str path type inside a Box", "Box < String >"},
        // A field that does not classify is sized, even with a custom name.
        {"struct Foo { #[tessom::varule(N)] a: [u8; 2] }", last_field_path, "a : [ u8 ; 2 ]"},
        {"struct Foo<'a>(Cow<'a, str>, u32);",
         "#[make_varule] requires its unsized fields to be at the end for tuple structs", "Cow < 'a , str >"},
        {"struct Foo<'a>(u32, Cow<'a, str>);", "", ""},
        // An unsized field may not be compiled out, nor any field of a tuple struct.
        {"struct Foo<'a> { a: u8, #[cfg(test)] b: &'a str, c: &'a str }",
         "#[make_varule] does not support #[cfg] on unsized fields", "# [ cfg ( test ) ]"},
        {"struct Foo<'a>(#[cfg_attr(x, cfg(y))] u8, &'a str);",
         "#[make_varule] does not support #[cfg] on the fields of a tuple struct", "# [ cfg_attr ( x , cfg ( y ) ) ]"},
        {"struct Foo<'a> { #[cfg(test)] a: u8, c: &'a str }", "", ""},
        {"#[tessom::skip_derive(Ord)] struct Foo { a: &'static str }",
         "Can only generate TessomFrom impls for types with lifetimes",
         "# [ tessom :: skip_derive ( Ord ) ] struct Foo { a : & 'static str }"},
    };
    for (const Case& c : cases) {
        syntax::TokenStream output = expand(c.source);
        EXPECT_EQ(test_support::headline(output), c.message) << c.source;
        if (!c.message.empty()) {
            EXPECT_EQ(error_points_at(c.source, output), normalized(c.points_at)) << c.source;
        }
        // Only the conversion's error leaves the item and the rest in place.
        bool kept = contains(output, "struct FooULE");
        bool conversion_error = c.message == "Can only generate TessomFrom impls for types with lifetimes";
        EXPECT_EQ(kept, c.message.empty() || conversion_error) << c.source;
    }
}

TEST(MakeVarULEDriver, CompanionOrdersSizedFieldsFirstAndDropsHelperAttributes) {
    syntax::TokenStream output = expand(R"(
        #[tessom::derive(Debug)]
        #[derive(Clone)]
        pub struct Foo<'a> {
            /// The name.
            #[tessom::varule(NameULE)]
            pub name: Name<'a>,
            pub(crate) count: u16,
            other: Cow<'a, [u8]>,
        }
    )");
    EXPECT_TRUE(compact(output).starts_with(normalized(R"(
        #[derive(Clone)]
        pub struct Foo<'a> {
            /// The name.
            pub name: Name<'a>,
            pub(crate) count: u16,
            other: Cow<'a, [u8]>,
        }
        #[repr(C, packed)]
        #[doc = "[`VarULE`](tessom::ule::VarULE) type for [`Foo`]. See [`Foo`] for documentation.\n\n)"
        R"(A `Foo` as validated, unaligned bytes, read in place without copying; like a `str`, it stands behind a )"
        R"(reference or a box. `FooULE::parse_bytes(bytes)` ([`VarULE`](tessom::ule::VarULE)) checks bytes and views )"
        R"(them as a `&FooULE`; [`encode_varule_to_box`](tessom::ule::encode_varule_to_box)`(&value)` writes a `Foo` )"
        R"(as a `Box<FooULE>`, and a [`VarTessom`](tessom::VarTessom)`<FooULE>` keeps many. `Foo::from(value)`, for )"
        R"(a `value: &FooULE`, rebuilds the struct, borrowing its data from the bytes.\n\nIts fields, read in )"
        R"(place:\n\n- `count`: the unaligned form of `u16`, read with `AsULE::from_unaligned(value.count)`\n- )"
        R"(`name()`: returns `&NameULE`\n- `other()`: returns `&[u8]`"]
        #[allow(missing_docs)]
        pub struct FooULE
        where
            for<'__tessom> u16: tessom::ule::AsULE,
            for<'__tessom> NameULE: tessom::ule::VarULE,
            for<'__tessom> [u8]: tessom::ule::VarULE
        {
            pub(crate) count: <u16 as tessom::ule::AsULE>::ULE,
            __tessom_unsized_fields: tessom::ule::MultiFieldsULE::<2usize, tessom::vecs::Index16>
        }
        impl FooULE
        where
            for<'__tessom> u16: tessom::ule::AsULE,
            for<'__tessom> NameULE: tessom::ule::VarULE,
            for<'__tessom> [u8]: tessom::ule::VarULE
        {
            #[doc = "The value of the unsized `name` field, read in place"]
            pub fn name(&self) -> &NameULE {
                unsafe { self.__tessom_unsized_fields.get_field::<NameULE>(0usize) }
            }
            #[doc = "The value of the unsized `other` field, read in place"]
            pub fn other(&self) -> &[u8] {
                unsafe { self.__tessom_unsized_fields.get_field::<[u8]>(1usize) }
            }
        }
    )"))) << compact(output);
    // Two unsized fields fold into one tail, but the repr follows the user's count.
    EXPECT_TRUE(contains(expand("struct Foo<'a> { a: &'a str, b: &'a str }"), "#[repr(C, packed)]"));
}

// A format that is not a type does not abort: the companion fails to parse
// and the parser's error points at the user's tokens.
TEST(MakeVarULEDriver, AnUnparsableFormatIsAnErrorAtIt) {
    const char* source = "#[tessom::format(1 +)] struct Foo<'a> { a: &'a str, b: &'a str }";
    syntax::TokenStream output = expand(source);
    EXPECT_NE(test_support::error_message(output), "");
    // The struct stays, without its helper attributes; nothing is generated.
    EXPECT_TRUE(contains(output, "struct Foo<'a> { a: &'a str, b: &'a str }"));
    EXPECT_FALSE(contains(output, "FooULE"));
    EXPECT_FALSE(contains(output, "tessom :: format"));
}

}  // namespace

namespace {

// A collection of std's is refused with the stored form to write instead,
// also inside `Option`, written through a path, or holding no
// variable-size data of its own; the struct stays beside the error.
TEST(MakeVarULEDriver, StdCollectionsAreToldTheirStoredForm) {
    struct Case {
        const char* field_type;
        const char* help;
    };
    const syntax::Vector<Case> cases = {
        {"HashMap<String, u32>", "a map is stored as `TessomMap<'a, str, u32>`"},
        {"BTreeMap<&'a str, Vec<u8>>", "a map is stored as `TessomMap<'a, str, [u8]>`"},
        {"std::collections::BTreeMap<u16, Level>", "a map is stored as `TessomMap<'a, u16, Level>`"},
        {"Option<HashMap<Cow<'a, str>, u32>>", "a map is stored as `TessomMap<'a, str, u32>`"},
        {"BTreeSet<u32>", "a set is stored as a sorted list"},
        {"Option<HashSet<String>>", "a set is stored as a sorted list"},
        {"VecDeque<u8>", "a sequence is stored as a list"},
        {"Rc<str>", "a shared value is stored as what it points to"},
    };
    for (const Case& c : cases) {
        const std::string source = syntax::concat("struct Foo<'a> { name: &'a str, field: ", c.field_type, " }");
        syntax::TokenStream output = expand(source);
        const std::string message = test_support::error_message(output);
        EXPECT_NE(message.find(syntax::concat("\nhelp: ", c.help)), std::string::npos) << c.field_type << "\n"
                                                                                        << message;
        EXPECT_TRUE(contains(output, source)) << c.field_type;
    }
}

}  // namespace

namespace {

// The documentation's copy of the items: no guards, every function's body
// `loop {}` and its reserved parameters `_`, generic parameters without the
// prefix; the build's items unchanged beside it.
TEST(MakeVarULEDocs, TheDocumentationsCopyReadsAsWritten) {
    const syntax::TokenStream raw = syntax::render(make_varule::make_varule_impl(
        ident("FooULE"), test_support::item("#[tessom::derive(Serialize)] pub struct Foo<'a> { pub id: u32, "
                                            "name: &'a str, tags: Cow<'a, [u8]> }")));
    const syntax::TokenStream documented = test_support::as_documented(raw);
    const std::string text = compact(documented);
    EXPECT_EQ(text.find(normalized("for<'__tessom>")), std::string::npos) << text;
    EXPECT_EQ(text.find("__Tessom"), std::string::npos) << text;
    EXPECT_EQ(text.find("__tessom_other"), std::string::npos) << text;
    EXPECT_NE(text.find(normalized("pub struct FooULE")), std::string::npos) << text;
    EXPECT_EQ(text.find(normalized("pub struct FooULE where")), std::string::npos) << text;
    EXPECT_TRUE(contains(documented, "pub id: <u32 as tessom::ule::AsULE>::ULE,")) << text;
    EXPECT_TRUE(contains(documented, "pub fn name(&self) -> &::core::primitive::str { loop {} }")) << text;
    EXPECT_TRUE(contains(documented, "fn eq(&self, _: &Self) -> ::core::primitive::bool { loop {} }")) << text;
    EXPECT_TRUE(contains(documented, "fn serialize<S>(&self, _: S) -> ::core::result::Result<S::Ok, S::Error> "
                                     "where S: tessom::__tessom_internal_reexport::serde::Serializer { loop {} }"))
        << text;
    // Each item of the build's output is there once, as before.
    const std::string built = compact(test_support::as_built(raw));
    EXPECT_NE(built.find(normalized("for<'__tessom> u32: tessom::ule::AsULE")), std::string::npos);
    EXPECT_EQ(built.find("loop { }"), std::string::npos);
}

}  // namespace
