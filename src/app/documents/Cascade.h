// The book's stylesheets applied to its element tree, as a browser applies
// them: for each element the declarations of the rules whose selectors match
// it, by !important, specificity and order, then its own style attribute.
// Selectors match right to left: types, classes, ids, attributes,
// :first-child, :last-child, :only-child, :root, :link, and the descendant,
// child, adjacent (+) and sibling (~) combinators. A descendant combinator
// takes the nearest ancestor that matches (linear, exact for all but rare
// selectors such as "a > b c"); a sibling combinator looks at most
// kMaxSiblingScan elements back. Rules are indexed by their last part's id,
// class or type, so an element is tested only against rules that may match.
#pragma once

#include "MarkupTree.h"
#include "StyleSheet.h"

#include <QHash>

#include <vector>

namespace app {

inline constexpr int kMaxSiblingScan = 256;

class Cascade {
public:
    // The sheets in the order the document gives them; rules under @media
    // blocks count when their lists match the medium.
    Cascade(const MarkupTree& tree, const std::vector<const css::StyleSheet*>& sheets,
            const css::MediaContext& medium = {});

    // Each property once, in the order the declarations won.
    std::vector<css::Declaration> StyleOf(int node) const;

private:
    struct Entry {
        const css::Selector* selector;
        const std::vector<css::Declaration>* declarations;
        int order;
    };
    bool Matches(const css::Selector& selector, int node) const;
    bool MatchesCompound(const css::Compound& compound, int node) const;
    int ParentElement(int node) const;
    int PreviousElement(int node) const;
    int NextElement(int node) const;

    const MarkupTree& tree_;
    std::vector<Entry> entries_;
    QHash<QString, std::vector<int>> byId_, byClass_, byTag_;
    std::vector<int> universal_;
};

}  // namespace app
