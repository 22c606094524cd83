#include "template.h"

#include <span>

#include "atomics.h"
#include "error.h"
#include "lexer.h"
#include "optional.h"
#include "printer.h"

namespace syntax {

// The template once built: runs of literal tokens, holes that name a slot,
// the runtime roots of its own paths, and repetitions with the slots named
// directly in their body. The root is
// a Sequence holding the slot names, which are the declared holes in their
// declared order.
struct Template::Node {
    enum class Kind { Sequence, Tokens, Hole, RuntimeRoot, Repetition };
    Kind kind = Kind::Tokens;
    Vector<Token> tokens;              // Tokens; RuntimeRoot: its `tessom`
    std::size_t slot = 0;                   // Hole
    Vector<Node> body;                 // Sequence, Repetition
    Optional<Token> separator;         // Repetition
    Vector<std::size_t> direct_slots;  // Repetition: holes in the body, not in nested repetitions
    Vector<std::string_view> names;    // Sequence: the hole name of each slot
};

Template* Template::newest_ = nullptr;

namespace {

thread_local const TokenStream* current_runtime_root = nullptr;

namespace templating {

// What a template's text makes of its declaration: the defect found first.
struct Build {
    const Vector<std::string_view>& names;
    Vector<bool> used;
    std::string defect;

    // The slot of a hole, or names.size() for one that is not declared.
    std::size_t slot_for(std::string_view name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                used[i] = true;
                return i;
            }
        }
        if (defect.empty()) defect = "template: hole `#" + std::string(name) + "` is not declared";
        return names.size();
    }
    void fail(std::string message) {
        if (defect.empty()) defect = std::move(message);
    }
};

template <class T, class U>
bool contains(std::span<const T> values, const U& value) {
    for (const T& v : values)
        if (v == value) return true;
    return false;
}
template <class T, class U>
bool contains(const Vector<T>& values, const U& value) {
    return contains(std::span<const T>(values), value);
}

// A punct before `#` is Joint only because of the `#`, which a hole or a
// repetition replaces; left Joint it could glue to what is interpolated.
void make_last_alone(Vector<Token>& run) {
    if (!run.empty() && run.back().is_punct()) run.back().set_spacing(Spacing::Alone);
}

// `tessom` where it starts a path of the template's own: `tessom::ule::ULE`,
// not `a::tessom::b`, nor a lone `tessom`.
bool is_runtime_root(TokenView view, std::size_t i) {
    return view[i].is_ident("tessom") && puncts_at(view, i + 1, "::") && !(i >= 2 && puncts_at(view, i - 2, "::"));
}

template <class Node>
void parse_sequence(TokenView view, Vector<Node>& nodes, Build& build, Vector<std::size_t>* direct_slots) {
    Vector<Token> run;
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
            hole.slot = build.slot_for(next->text);
            if (direct_slots != nullptr && !contains(*direct_slots, hole.slot)) direct_slots->push_back(hole.slot);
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
            parse_sequence(group_contents(group), repetition.body, build, &repetition.direct_slots);
            const std::size_t after = i + 1 + group.size();
            if (after < view.size() && view[after].is_punct('*')) {
                i = after + 1;
            } else if (after + 1 < view.size() && view[after].is_punct() && view[after + 1].is_punct('*')) {
                Token separator = view[after];
                separator.set_spacing(Spacing::Alone);
                repetition.separator = std::move(separator);
                i = after + 2;
            } else {
                build.fail("template: `#" + to_compact(group) +
                           "` must be followed by `*` or by one punctuation separator and `*`");
                return;
            }
            if (repetition.direct_slots.empty())
                build.fail("template: `#" + to_compact(group) + "` names no hole of its own to repeat over");
            nodes.push_back(std::move(repetition));
            continue;
        }
        if (is_runtime_root(view, i)) {
            flush();
            Node root;
            root.kind = Node::Kind::RuntimeRoot;
            root.tokens.push_back(token);
            nodes.push_back(std::move(root));
            ++i;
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

// Builds `root` from the text, or says why it cannot be built.
template <class Node>
std::string build_root(std::string_view source, std::span<const std::string_view> holes, Node& root) {
    root.kind = Node::Kind::Sequence;
    root.names.assign(holes.begin(), holes.end());
    for (std::size_t i = 0; i < holes.size(); ++i) {
        if (contains(holes.first(i), holes[i]))
            return "template: hole `#" + std::string(holes[i]) + "` is declared twice";
    }
    // A template lives as long as the process; so do its tokens' texts.
    const ArenaScope lasting(nullptr);
    Result<LexedSource> lexed = lex(source);
    if (!lexed) return "template does not lex: " + lexed.error().message + "\n" + std::string(source);
    Build build{root.names, Vector<bool>(holes.size()), {}};
    parse_sequence(lexed->tokens.view(), root.body, build, nullptr);
    if (!build.defect.empty()) return build.defect;
    for (std::size_t i = 0; i < holes.size(); ++i) {
        if (!build.used[i]) return "template: declared hole `#" + std::string(holes[i]) + "` is not in the text";
    }
    return {};
}

struct Expansion {
    const Vector<std::string_view>& names;
    Vector<Slot> slots;
    TokenStream& out;
    Span span = call_site;

    std::string hole(std::size_t slot) const { return "`#" + std::string(names[slot]) + "`"; }
};

template <class Node>
void expand_nodes(const Vector<Node>& nodes, Expansion& expansion);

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
    Vector<std::size_t> iterated;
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
void expand_nodes(const Vector<Node>& nodes, Expansion& expansion) {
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
            case Node::Kind::RuntimeRoot:
                // The path keeps its tokens' own places, the attribute that
                // names it: a path that does not resolve is reported there,
                // once, rather than at every piece that uses it.
                if (current_runtime_root != nullptr) {
                    expansion.out.append(*current_runtime_root);
                } else {
                    push_own(node.tokens.front(), expansion);
                }
                break;
            case Node::Kind::Repetition: expand_repetition(node, expansion); break;
            case Node::Kind::Sequence: expand_nodes(node.body, expansion); break;
        }
    }
}

template <class Node>
void expand_root(const Node& root, std::span<const Binding> bindings, TokenStream& out, Span span = call_site) {
    Expansion expansion{root.names, Vector<Slot>(root.names.size()), out, located_at(span)};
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
    // Every hole found its binding, so more bindings than holes means one
    // that names no hole, or a hole bound twice.
    if (bindings.size() != root.names.size()) {
        for (std::size_t i = 0; i < bindings.size(); ++i) {
            const std::string name(bindings[i].name);
            if (!contains(root.names, bindings[i].name))
                abort_with("template: binding `" + name + "` names no declared hole");
            for (std::size_t j = 0; j < i; ++j)
                if (bindings[j].name == bindings[i].name) abort_with("template: hole `#" + name + "` is bound twice");
        }
    }
    expand_nodes(root.body, expansion);
}

}  // namespace templating
}  // namespace

Template::Template(std::initializer_list<std::string_view> holes, std::string_view source)
    : source_(source), holes_(holes), next_(newest_) {
    newest_ = this;
}

Template::~Template() {
    delete atomics::load_acquire(root_);
    for (Template** link = &newest_; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

// Two threads may build the same template at once; one of them keeps its
// build, the other throws its own away.
const Template::Node& Template::root() const {
    if (const Node* built = atomics::load_acquire(root_)) return *built;
    Node root;
    std::string defect = templating::build_root(source_, holes_, root);
    if (!defect.empty()) abort_with(std::move(defect));
    const Node* built = new Node(std::move(root));
    const Node* kept = atomics::publish(root_, built);
    if (kept != built) delete built;
    return *kept;
}

std::string Template::defect() const {
    Node root;
    return templating::build_root(source_, holes_, root);
}

Vector<const Template*> Template::registered() {
    Vector<const Template*> all;
    for (const Template* t = newest_; t != nullptr; t = t->next_) all.push_back(t);
    return all;
}

TokenStream Template::expand(std::initializer_list<Binding> bindings) const {
    TokenStream out;
    templating::expand_root(root(), std::span<const Binding>(bindings.begin(), bindings.size()), out);
    return out;
}

TokenStream Template::expand_spanned(Span span, std::initializer_list<Binding> bindings) const {
    TokenStream out;
    templating::expand_root(root(), std::span<const Binding>(bindings.begin(), bindings.size()), out, span);
    return out;
}

void Template::expand_into(TokenStream& out, std::initializer_list<Binding> bindings) const {
    templating::expand_root(root(), std::span<const Binding>(bindings.begin(), bindings.size()), out);
}

RuntimeRootScope::RuntimeRootScope(const TokenStream* path) : previous_(current_runtime_root) {
    current_runtime_root = path;
}

RuntimeRootScope::~RuntimeRootScope() { current_runtime_root = previous_; }

std::string runtime_doc_link(std::string_view name, std::string_view path) {
    if (current_runtime_root == nullptr) return concat("[`", name, "`](tessom::", path, ")");
    std::string root;
    for (const Token& token : current_runtime_root->tokens()) {
        if (token.is_ident("$crate")) return concat("`", name, "`");
        root += token.text;
    }
    return concat("[`", name, "`](", root, "::", path, ")");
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
