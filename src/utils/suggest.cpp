// What a message adds after its first line: the name that was probably
// meant, and the names that would have been accepted.
#include <cctype>
#include <string>

#include "../syntax/printer.h"
#include "../syntax/vector.h"
#include "utils.h"

namespace utils {

namespace suggest_detail {

// Not std::min: <algorithm> costs the core's build more than these lines.
inline std::size_t smaller(std::size_t a, std::size_t b) { return b < a ? b : a; }

inline char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits between the two names, a swap of neighbours counting as one, case
// ignored: `debug` is one keystroke from `Debug` in a user's mind, not five.
inline std::size_t distance(std::string_view a, std::string_view b) {
    syntax::Vector<syntax::Vector<std::size_t>> d(a.size() + 1, syntax::Vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            d[i][j] = smaller(smaller(d[i - 1][j] + 1, d[i][j - 1] + 1), d[i - 1][j - 1] + cost);
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1])) {
                d[i][j] = smaller(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace suggest_detail

syntax::Optional<std::string_view> nearest_name(std::string_view wrong, const syntax::Vector<std::string_view>& choices) {
    // A third of the name may be wrong, at least one letter: further away a
    // suggestion is more often a distraction than a fix.
    const std::size_t limit = wrong.size() < 3 ? std::size_t{1} : wrong.size() / 3;
    syntax::Optional<std::string_view> best;
    std::size_t best_distance = limit + 1;
    for (std::string_view choice : choices) {
        if (choice == wrong) continue;
        const std::size_t d = suggest_detail::distance(wrong, choice);
        if (d < best_distance) {
            best = choice;
            best_distance = d;
        }
    }
    return best;
}

std::string name_list(const syntax::Vector<std::string_view>& names, std::string_view before, std::string_view after) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += "`";
        out += before;
        out += names[i];
        out += after;
        out += "`";
    }
    return out;
}

std::string type_text(TokenView tokens) {
    // The printer keeps a lifetime's apostrophe apart from a `<` or `&`
    // before it, which lexes the same but is not how anyone writes it.
    std::string text = syntax::to_source(tokens);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && i > 0 && (text[i - 1] == '<' || text[i - 1] == '&') && i + 1 < text.size() &&
            text[i + 1] == '\'') {
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string with_help(std::string message, std::string_view help) {
    message += "\nhelp: ";
    message += help;
    return message;
}

std::string with_note(std::string message, std::string_view note) {
    message += "\nnote: ";
    message += note;
    return message;
}

}  // namespace utils
