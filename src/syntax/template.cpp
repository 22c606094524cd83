#include "template.h"

#include <algorithm>
#include <optional>
#include <span>

#include "error.h"
#include "lexer.h"
#include "printer.h"

namespace syntax {

// The template after construction: runs of literal tokens, holes that
// name a slot, and repetitions with the slots named directly in their body.
// The root is a Sequence holding the slot names.
struct Template::Node {
    enum class Kind { Sequence, Tokens, Hole, Repetition };
    Kind kind = Kind::Tokens;
    std::vector<Token> tokens;              // Tokens
    std::size_t slot = 0;                   // Hole
    std::vector<Node> body;                 // Sequence, Repetition
    std::optional<Token> separator;         // Repetition
    std::vector<std::size_t> direct_slots;  // Repetition: holes in the body, not in nested repetitions
    std::vector<std::string> names;         // Sequence: the hole name of each slot
};

namespace {
namespace templating {

std::size_t slot_for(std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    names.emplace_back(name);
    return names.size() - 1;
}

// A punct before `#` is Joint only because of the `#`, which a hole or a
// repetition replaces; left Joint it could glue to what is interpolated.
void make_last_alone(std::vector<Token>& run) {
    if (!run.empty() && run.back().is_punct()) run.back().set_spacing(Spacing::Alone);
}

template <class Node>
void parse_sequence(TokenView view, std::vector<Node>& nodes, std::vector<std::string>& names,
                    std::vector<std::size_t>* direct_slots) {
    std::vector<Token> run;
    auto flush = [&] {
        if (run.empty()) return;
        Node node;
        node.kind = Node::Kind::Tokens;
        node.tokens = std::move(run);
        nodes.push_back(std::move(node));
        run.clear();
    };
    for (std::size_t i = 0; i < view.size();) {
        const Token& token = view[i];
        const Token* next = i + 1 < view.size() ? &view[i + 1] : nullptr;
        if (token.is_punct('#') && next != nullptr && next->is_ident()) {
            make_last_alone(run);
            flush();
            Node hole;
            hole.kind = Node::Kind::Hole;
            hole.slot = slot_for(names, next->text);
            if (direct_slots != nullptr && std::find(direct_slots->begin(), direct_slots->end(), hole.slot) ==
                                               direct_slots->end())
                direct_slots->push_back(hole.slot);
            nodes.push_back(std::move(hole));
            i += 2;
            continue;
        }
        if (token.is_punct('#') && next != nullptr && next->is_open(Delimiter::Parenthesis)) {
            make_last_alone(run);
            flush();
            const TokenView group = whole_group(view.subspan(i + 1));
            Node repetition;
            repetition.kind = Node::Kind::Repetition;
            parse_sequence(group_contents(group), repetition.body, names, &repetition.direct_slots);
            const std::size_t after = i + 1 + group.size();
            if (after < view.size() && view[after].is_punct('*')) {
                i = after + 1;
            } else if (after + 1 < view.size() && view[after].is_punct() && view[after + 1].is_punct('*')) {
                Token separator = view[after];
                separator.set_spacing(Spacing::Alone);
                repetition.separator = std::move(separator);
                i = after + 2;
            } else {
                abort_with("template: `#" + to_compact(group) +
                           "` must be followed by `*` or by one punctuation separator and `*`");
            }
            if (repetition.direct_slots.empty())
                abort_with("template: `#" + to_compact(group) + "` names no hole of its own to repeat over");
            nodes.push_back(std::move(repetition));
            continue;
        }
        run.push_back(token);
        ++i;
    }
    flush();
}

struct Slot {
    const Value* value = nullptr;
    // The tokens a hole expands to now: the single value, or the element of
    // a list that an enclosing repetition is at; unset for a list outside.
    TokenView current;
    bool has_current = false;
};

struct Expansion {
    const std::vector<std::string>& names;
    std::vector<Slot> slots;
    TokenStream& out;
    Span span = call_site;

    std::string hole(std::size_t slot) const { return "`#" + names[slot] + "`"; }
};

template <class Node>
void expand_nodes(const std::vector<Node>& nodes, Expansion& expansion);

// A token of the template itself, as opposed to an interpolated one.
void push_own(const Token& token, Expansion& expansion) {
    if (expansion.span == call_site) {
        expansion.out.push(token);
        return;
    }
    Token spanned = token;
    spanned.span = expansion.span;
    expansion.out.push(spanned);
}

template <class Node>
void expand_repetition(const Node& repetition, Expansion& expansion) {
    std::vector<std::size_t> iterated;
    std::size_t count = 0;
    for (std::size_t slot : repetition.direct_slots) {
        const Slot& bound = expansion.slots[slot];
        if (!bound.value->is_list() || bound.has_current) continue;
        const std::size_t size = bound.value->list().size();
        if (!iterated.empty() && size != count)
            abort_with("template: a repetition iterates lists of different lengths: " +
                       expansion.hole(iterated.front()) + " has " + std::to_string(count) + ", " +
                       expansion.hole(slot) + " has " + std::to_string(size));
        count = size;
        iterated.push_back(slot);
    }
    if (iterated.empty()) {
        std::string holes;
        for (std::size_t slot : repetition.direct_slots) holes += (holes.empty() ? "" : ", ") + expansion.hole(slot);
        abort_with("template: a repetition has no list to iterate; its holes " + holes + " are single values");
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0 && repetition.separator) push_own(*repetition.separator, expansion);
        for (std::size_t slot : iterated) {
            expansion.slots[slot].current = expansion.slots[slot].value->list()[i].view();
            expansion.slots[slot].has_current = true;
        }
        expand_nodes(repetition.body, expansion);
    }
    for (std::size_t slot : iterated) expansion.slots[slot].has_current = false;
}

template <class Node>
void expand_nodes(const std::vector<Node>& nodes, Expansion& expansion) {
    for (const Node& node : nodes) {
        switch (node.kind) {
            case Node::Kind::Tokens:
                for (const Token& token : node.tokens) push_own(token, expansion);
                break;
            case Node::Kind::Hole: {
                const Slot& slot = expansion.slots[node.slot];
                if (!slot.has_current)
                    abort_with("template: " + expansion.hole(node.slot) +
                               " is bound to a list but is not inside a repetition `#( ... )*`");
                expansion.out.append(slot.current);
                break;
            }
            case Node::Kind::Repetition: expand_repetition(node, expansion); break;
            case Node::Kind::Sequence: expand_nodes(node.body, expansion); break;
        }
    }
}

template <class Node>
void expand_root(const Node& root, std::span<const Binding> bindings, TokenStream& out, Span span = call_site) {
    Expansion expansion{root.names, std::vector<Slot>(root.names.size()), out, located_at(span)};
    for (std::size_t slot = 0; slot < root.names.size(); ++slot) {
        const Binding* found = nullptr;
        for (const Binding& binding : bindings) {
            if (binding.name == root.names[slot]) {
                found = &binding;
                break;
            }
        }
        if (found == nullptr) abort_with("template: hole " + expansion.hole(slot) + " has no binding");
        expansion.slots[slot].value = &found->value;
        if (!found->value.is_list()) {
            expansion.slots[slot].current = found->value.single();
            expansion.slots[slot].has_current = true;
        }
    }
    expand_nodes(root.body, expansion);
}

}  // namespace templating
}  // namespace

Template::Template(std::string_view source) {
    // A template lives as long as the process; so do its tokens' texts.
    const ArenaScope lasting(nullptr);
    Result<LexedSource> lexed = lex(source);
    if (!lexed) abort_with("template does not lex: " + lexed.error().message + "\n" + std::string(source));
    Node root;
    root.kind = Node::Kind::Sequence;
    templating::parse_sequence(lexed->tokens.view(), root.body, root.names, nullptr);
    nodes_.push_back(std::move(root));
}

Template::~Template() = default;

TokenStream Template::expand(std::initializer_list<Binding> bindings) const {
    TokenStream out;
    templating::expand_root(nodes_.front(), std::span<const Binding>(bindings.begin(), bindings.size()), out);
    return out;
}

TokenStream Template::expand(const std::vector<Binding>& bindings) const {
    TokenStream out;
    templating::expand_root(nodes_.front(), std::span<const Binding>(bindings), out);
    return out;
}

TokenStream Template::expand_spanned(Span span, std::initializer_list<Binding> bindings) const {
    TokenStream out;
    templating::expand_root(nodes_.front(), std::span<const Binding>(bindings.begin(), bindings.size()), out, span);
    return out;
}

void Template::expand_into(TokenStream& out, const std::vector<Binding>& bindings) const {
    templating::expand_root(nodes_.front(), std::span<const Binding>(bindings), out);
}

TokenStream ident(std::string_view name, Span span) {
    TokenStream out;
    out.ident(name, span);
    return out;
}

TokenStream literal(std::string_view text, Span span) {
    TokenStream out;
    out.literal(text, span);
    return out;
}

}  // namespace syntax
