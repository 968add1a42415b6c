/*
 * Collects the declarations that apply to one element. The constructor flattens the sheets into
 * entries_, one per selector, and files each under one key of its last compound; StyleOf looks the
 * keys up, lets Matches drop false candidates, then sorts and merges the rest with the style
 * attribute. An entry's index doubles as its source order. Entries point into the sheets and tree_
 * is a reference, so both must outlive the Cascade unchanged.
 */
#include "Cascade.h"

#include <algorithm>

namespace app {

namespace {

// Finds a whole word without splitting the list: in "notes note" the search for "note" fails at
// the "s" of the first word and goes on behind it.
bool HasClass(const QString& list, const QString& name) {
    qsizetype at = 0;
    while ((at = list.indexOf(name, at)) >= 0) {
        const qsizetype end = at + name.size();
        const bool startOk = at == 0 || list[at - 1].isSpace();
        const bool endOk = end == list.size() || list[end].isSpace();
        if (startOk && endOk) return true;
        at = end;
    }
    return false;
}

bool AttributeMatches(const MarkupNode& node, const css::AttributeTest& test) {
    if (!node.HasAttribute(test.name)) return false;
    using Op = css::AttributeTest::Op;
    const Qt::CaseSensitivity cs = test.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString value = node.Attribute(test.name);
    switch (test.op) {
        case Op::Exists: return true;
        case Op::Equals: return value.compare(test.value, cs) == 0;
        case Op::Includes:
            for (const QString& word : value.split(' ', Qt::SkipEmptyParts))
                if (word.compare(test.value, cs) == 0) return true;
            return false;
        // "en" takes "en" and "en-GB" but not "english".
        case Op::DashMatch: return value.compare(test.value, cs) == 0 || value.startsWith(test.value + '-', cs);
        // An empty test value is refused in these three cases, since startsWith, endsWith and
        // contains hold for an empty string.
        case Op::Prefix: return !test.value.isEmpty() && value.startsWith(test.value, cs);
        case Op::Suffix: return !test.value.isEmpty() && value.endsWith(test.value, cs);
        case Op::Substring: return !test.value.isEmpty() && value.contains(test.value, cs);
    }
    return false;
}

}  // namespace

Cascade::Cascade(const MarkupTree& tree, const std::vector<const css::StyleSheet*>& sheets,
                 const css::MediaContext& medium)
    : tree_(tree) {
    for (const css::StyleSheet* sheet : sheets)
        for (const css::StyleRule& rule : sheet->rules) {
            if (!std::all_of(rule.media.begin(), rule.media.end(),
                             [&](const QString& list) { return css::MediaMatches(list, medium); }))
                continue;
            // Selectors of one rule differ in specificity, so "p, .a" gives two entries sharing
            // one declaration list.
            for (const css::Selector& selector : rule.selectors) {
                const css::Compound& last = selector.compounds.back();
                if (last.never) continue;
                const int index = int(entries_.size());
                entries_.push_back({&selector, &rule.declarations, index});
                // Each entry goes into one bucket: "p.note.small" is filed under "note" alone, and
                // Matches checks the rest.
                if (!last.id.isEmpty())
                    byId_[last.id].push_back(index);
                else if (!last.classes.isEmpty())
                    byClass_[last.classes.front()].push_back(index);
                else if (!last.tag.isEmpty())
                    byTag_[last.tag].push_back(index);
                else
                    universal_.push_back(index);
            }
        }
}

std::vector<css::Declaration> Cascade::StyleOf(int node) const {
    const MarkupNode& element = tree_[node];
    std::vector<int> candidates;
    if (!entries_.empty()) {
        auto add = [&](const QHash<QString, std::vector<int>>& index, const QString& key) {
            const auto it = index.constFind(key);
            if (it != index.constEnd()) candidates.insert(candidates.end(), it->begin(), it->end());
        };
        if (const QString id = element.Attribute(u"id"); !id.isEmpty()) add(byId_, id);
        const QString classes = element.Attribute(u"class");
        if (!classes.isEmpty())
            for (const QString& name : classes.split(' ', Qt::SkipEmptyParts)) add(byClass_, name);
        add(byTag_, element.tag);
        candidates.insert(candidates.end(), universal_.begin(), universal_.end());
        // By index first: a class named twice in the attribute adds its entries twice, and unique
        // removes only neighbours.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](int i) { return !Matches(*entries_[size_t(i)].selector, node); }),
                         candidates.end());
        // The sort has to be stable: equal specificity keeps the index order set above, so the
        // later rule is applied last and wins.
        std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
            return entries_[size_t(a)].selector->specificity < entries_[size_t(b)].selector->specificity;
        });
    }
    const QString inlineStyle = element.Attribute(u"style");
    const std::vector<css::Declaration> own =
        inlineStyle.isEmpty() ? std::vector<css::Declaration>() : css::ParseDeclarations(inlineStyle);
    std::vector<css::Declaration> out;
    // Overwrites a property already present, so whatever is applied last wins.
    auto apply = [&](const css::Declaration& d) {
        for (css::Declaration& have : out)
            if (have.property == d.property) {
                have = d;
                return;
            }
        out.push_back(d);
    };
    // Normal declarations go first, important ones second, and the style attribute closes each
    // pass. So an important rule beats a normal inline style, but an important inline style beats
    // both.
    for (const bool important : {false, true}) {
        for (const int i : candidates)
            for (const css::Declaration& d : *entries_[size_t(i)].declarations)
                if (d.important == important) apply(d);
        for (const css::Declaration& d : own)
            if (d.important == important) apply(d);
    }
    return out;
}

// Node 0 counts as no element, so its children have no parent here and can match :root.
int Cascade::ParentElement(int node) const {
    const int parent = tree_[node].parent;
    return parent <= 0 ? -1 : parent;
}

int Cascade::PreviousElement(int node) const {
    int at = tree_[node].previous;
    while (at >= 0 && tree_[at].IsText()) at = tree_[at].previous;
    return at;
}

int Cascade::NextElement(int node) const {
    int at = tree_[node].next;
    while (at >= 0 && tree_[at].IsText()) at = tree_[at].next;
    return at;
}

bool Cascade::MatchesCompound(const css::Compound& c, int node) const {
    const MarkupNode& element = tree_[node];
    if (c.never) return false;
    if (!c.tag.isEmpty() && c.tag != element.tag) return false;
    if (!c.id.isEmpty() && element.Attribute(u"id") != c.id) return false;
    if (!c.classes.isEmpty()) {
        const QString classes = element.Attribute(u"class");
        for (const QString& name : c.classes)
            if (!HasClass(classes, name)) return false;
    }
    for (const css::AttributeTest& test : c.attributes)
        if (!AttributeMatches(element, test)) return false;
    // Text nodes are skipped on both sides: the <b> in "<p>text<b>" is still a first child.
    if (c.firstChild && PreviousElement(node) >= 0) return false;
    if (c.lastChild && NextElement(node) >= 0) return false;
    if (c.root && ParentElement(node) >= 0) return false;
    if (c.link && !(element.tag == u"a" && element.HasAttribute(u"href"))) return false;
    return true;
}

// Needs at least one compound. combinators[k] joins compounds k and k + 1, and `at` is the element
// the part to the right matched.
bool Cascade::Matches(const css::Selector& selector, int node) const {
    int k = int(selector.compounds.size()) - 1;
    if (!MatchesCompound(selector.compounds[size_t(k)], node)) return false;
    int at = node;
    for (--k; k >= 0; --k) {
        const css::Compound& c = selector.compounds[size_t(k)];
        switch (selector.combinators[size_t(k)]) {
            case css::Combinator::Child:
                at = ParentElement(at);
                if (at < 0 || !MatchesCompound(c, at)) return false;
                break;
            case css::Combinator::Descendant:
                do at = ParentElement(at);
                while (at >= 0 && !MatchesCompound(c, at));
                if (at < 0) return false;
                break;
            case css::Combinator::Adjacent:
                at = PreviousElement(at);
                if (at < 0 || !MatchesCompound(c, at)) return false;
                break;
            case css::Combinator::Sibling: {
                int scanned = 0;
                // The loop also ends at the scan limit, before the element reached there has been
                // tested, hence the test that follows it.
                do at = PreviousElement(at);
                while (at >= 0 && ++scanned < kMaxSiblingScan && !MatchesCompound(c, at));
                if (at < 0 || !MatchesCompound(c, at)) return false;
                break;
            }
        }
    }
    return true;
}

}  // namespace app
