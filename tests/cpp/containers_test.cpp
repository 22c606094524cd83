#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "syntax/optional.h"
#include "syntax/token.h"
#include "syntax/vector.h"

namespace {

using syntax::Optional;
using syntax::Vector;

// Counts the live objects of its type, so that a test sees every element
// built once and destroyed once, whatever the vector did in between.
struct Counted {
    static inline int live = 0;
    static inline int copies = 0;
    std::string text;

    explicit Counted(std::string text = "") : text(std::move(text)) { ++live; }
    Counted(const Counted& other) : text(other.text) {
        ++live;
        ++copies;
    }
    Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++live; }
    Counted& operator=(const Counted& other) {
        text = other.text;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() { --live; }
    bool operator==(const Counted& other) const { return text == other.text; }
};

class Containers : public ::testing::Test {
protected:
    void SetUp() override { Counted::live = Counted::copies = 0; }
    void TearDown() override { EXPECT_EQ(Counted::live, 0) << "an element was leaked or destroyed twice"; }
};

std::string texts(const Vector<Counted>& values) {
    std::string out;
    for (const Counted& value : values) out += value.text.empty() ? "_" : value.text;
    return out;
}

Vector<Counted> counted(std::string_view letters) {
    Vector<Counted> out;
    for (char c : letters) out.emplace_back(std::string(1, c));
    return out;
}

// The expansions' speed depends on growing as std::vector does: by the size
// again, or by what is added when that is more; reserve takes what it is
// asked.
TEST_F(Containers, GrowsAsStdVectorDoes) {
    Vector<int> values;
    std::string capacities;
    for (int i = 0; i < 9; ++i) {
        values.push_back(i);
        capacities += std::to_string(values.capacity()) + " ";
    }
    EXPECT_EQ(capacities, "1 2 4 4 8 8 8 8 16 ");

    struct Case {
        std::size_t size, capacity, added, grown;
    };
    for (const Case& c : {Case{0, 0, 5, 5}, Case{3, 3, 1, 6}, Case{3, 3, 10, 13}, Case{4, 6, 2, 6}, Case{4, 6, 3, 8}}) {
        Vector<int> v;
        v.reserve(c.capacity);
        v.resize(c.size);
        const Vector<int> more(c.added, 7);
        v.insert(v.end(), more.begin(), more.end());
        EXPECT_EQ(v.capacity(), c.grown) << c.size << " + " << c.added << " into " << c.capacity;
        EXPECT_EQ(v.size(), c.size + c.added);
    }

    Vector<int> resized;
    resized.resize(3);
    resized.resize(4);
    EXPECT_EQ(resized.capacity(), 6u);
    resized.reserve(100);
    EXPECT_EQ(resized.capacity(), 100u);
    resized.reserve(10);
    EXPECT_EQ(resized.capacity(), 100u);
    EXPECT_EQ(resized, (Vector<int>{0, 0, 0, 0}));  // value-initialised
}

TEST_F(Containers, KeepsEachElementAliveExactlyOnce) {
    {
        Vector<Counted> values = counted("abcd");
        EXPECT_EQ(Counted::copies, 0);
        // An element of the vector itself, pushed while it is full: it must
        // be copied before the old buffer goes.
        ASSERT_EQ(values.size(), values.capacity());
        values.push_back(values[0]);
        values.push_back(values[1]);
        EXPECT_EQ(texts(values), "abcdab");
        EXPECT_EQ(Counted::live, 6);

        Vector<Counted> copy = values;
        EXPECT_EQ(copy, values);
        Vector<Counted> moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(texts(moved), "abcdab");
        const Vector<Counted>& same = moved;
        moved = same;  // self-assignment keeps it
        EXPECT_EQ(texts(moved), "abcdab");
        moved = counted("xy");
        EXPECT_EQ(texts(moved), "xy");

        values.pop_back();
        EXPECT_EQ(texts(values), "abcda");
        values.resize(2);
        EXPECT_EQ(texts(values), "ab");
        values.resize(4);
        EXPECT_EQ(texts(values), "ab__");
        values.clear();
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(Containers, InsertsAndErasesInPlace) {
    struct Case {
        std::string_view start;
        std::size_t at;
        std::string_view inserted;
        std::string_view expected;
    };
    for (const Case& c : {Case{"", 0, "xy", "xy"}, Case{"abc", 0, "xy", "xyabc"}, Case{"abc", 1, "xyz", "axyzbc"},
                          Case{"abc", 3, "x", "abcx"}, Case{"abcdef", 2, "", "abcdef"}}) {
        Vector<Counted> values = counted(c.start);
        const Vector<Counted> inserted = counted(c.inserted);
        values.insert(values.begin() + c.at, inserted.begin(), inserted.end());
        EXPECT_EQ(texts(values), c.expected) << c.start << " at " << c.at;
    }

    Vector<Counted> values = counted("abcdef");
    values.erase(values.begin() + 1, values.begin() + 3);
    EXPECT_EQ(texts(values), "adef");
    values.erase(values.begin());
    EXPECT_EQ(texts(values), "def");
    values.erase(values.end() - 1);
    EXPECT_EQ(texts(values), "de");
    values.assign(values.begin(), values.begin());
    EXPECT_TRUE(values.empty());
}

// Tokens are the bulk of every expansion; a vector of a type declared later
// (a syntax node holding its own kind) compiles.
struct Node {
    Vector<Node> children;
};
TEST_F(Containers, CopiesRangesAndHoldsIncompleteTypes) {
    Vector<syntax::Token> tokens(3);
    tokens[1].text = "x";
    Vector<syntax::Token> copy(tokens.begin(), tokens.end());
    copy.insert(copy.begin() + 1, tokens.begin(), tokens.end());
    ASSERT_EQ(copy.size(), 6u);
    EXPECT_EQ(copy[2].text, "x");
    EXPECT_EQ(copy[4].text, "x");

    // A range of another type makes its elements from it.
    const Vector<std::string> names{"a", "long enough not to fit in a string's own buffer"};
    const Vector<std::string_view> views(names.begin(), names.end());
    EXPECT_EQ(views[1].data(), names[1].data());

    Node tree;
    tree.children.emplace_back().children.emplace_back();
    EXPECT_EQ(tree.children[0].children.size(), 1u);
}

TEST_F(Containers, OptionalHoldsAndDropsItsValue) {
    static_assert(std::is_trivially_copyable_v<Optional<syntax::Token>>);
    static_assert(std::is_trivially_destructible_v<Optional<int>>);
    static_assert(!std::is_trivially_destructible_v<Optional<Counted>>);
    {
        Optional<Counted> value;
        EXPECT_FALSE(value.has_value());
        EXPECT_TRUE(value == syntax::nullopt);
        value = Counted("a");
        EXPECT_TRUE(value);
        EXPECT_EQ(value->text, "a");
        Optional<Counted> copy = value;
        EXPECT_EQ(copy, value);
        copy.emplace("b");
        EXPECT_EQ((*copy).text, "b");
        EXPECT_FALSE(copy == value);
        value = copy;  // assigns into the held value
        EXPECT_EQ(value->text, "b");
        EXPECT_EQ(Counted::live, 2);
        copy = syntax::nullopt;
        EXPECT_EQ(Counted::live, 1);
        Optional<Counted> moved = std::move(value);
        EXPECT_EQ(moved->text, "b");
        value.reset();
        EXPECT_EQ(Counted::live, 1);
        Optional<Counted> none = syntax::nullopt;
        moved = none;
        EXPECT_FALSE(moved);
        EXPECT_EQ(Counted::live, 0);
        moved = Counted("c");
    }
    EXPECT_EQ(Counted::live, 0);

    const Optional<std::size_t> three = 3u;
    EXPECT_EQ(three, 3u);
    EXPECT_FALSE(Optional<std::size_t>() == 3u);
    const Optional<std::string_view> view = "text";  // made from what makes a T
    EXPECT_EQ(*view, "text");
}

#ifdef TSD_CHECK_BOUNDS
// The project's builds trap where the shipped build reads out of range, so
// that a fuzzer or a test stops at the fault itself.
TEST(ContainersDeathTest, TrapOutOfRange) {
    Vector<int> values{1, 2, 3};
    const Optional<int> none;
    EXPECT_DEATH((void)values[3], "index out of range");
    EXPECT_DEATH(Vector<int>().back(), "index out of range");
    EXPECT_DEATH(Vector<int>().pop_back(), "index out of range");
    EXPECT_DEATH((void)*none, "empty optional");
}
#endif

}  // namespace
