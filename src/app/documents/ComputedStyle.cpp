/*
 * Turns an element's cascaded declarations into pixel values and fixed font faces, and works out
 * what its children inherit. ResolveStyle has to run from the top of the tree down, as each call
 * starts from the parent's ComputedStyle. It expands font shorthands, settles the font size, and
 * only then converts the other lengths through LengthPixels. Margins and paddings are gathered by
 * side and put out last, while alignment, indent and language travel only in `own`.
 */
#include "ComputedStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>

namespace app {

namespace {

bool IsHeading(const QString& tag) { return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6'; }

// A browser's own sizes of the headings, in em.
qreal HeadingScale(const QString& tag) {
    // Call only after IsHeading has accepted the tag, as the digit is the index: "h3" gives 1.17.
    static constexpr std::array<qreal, 6> scales = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    return scales[size_t(tag[1].unicode() - '1')];
}

// An em or % size is relative to the parent's font: with a parent of 20, "1.5em" and "150%" both
// give 30 and "larger" gives 24. Zero, negative and unreadable sizes give nothing, so the caller
// keeps the size it has.
std::optional<qreal> FontSizePixels(QStringView value, qreal parent) {
    static const QHash<QString, qreal> keywords = {{"xx-small", 9},  {"x-small", 10},  {"small", 13},
                                                   {"medium", 16},   {"large", 18},    {"x-large", 24},
                                                   {"xx-large", 32}, {"xxx-large", 48}};
    const QString v = value.trimmed().toString().toLower();
    if (const auto it = keywords.constFind(v); it != keywords.constEnd()) return *it;
    if (v == u"smaller") return parent / 1.2;
    if (v == u"larger") return parent * 1.2;
    const std::optional<qreal> pixels = LengthPixels(v, parent, parent);
    if (!pixels || *pixels <= 0) return std::nullopt;
    return std::clamp<qreal>(*pixels, 1, 1000);
}

// Rounds to hundredths: 21.3333 becomes "21.33px".
QString Pixels(qreal value) { return QString::number(qRound(value * 100) / 100.0) + "px"; }

// The four sides of a margin or padding shorthand.
std::array<QString, 4> Sides(const QString& value) {
    // An empty value leaves the four strings empty, and these set no side later on.
    const QStringList parts = value.simplified().split(' ', Qt::SkipEmptyParts);
    std::array<QString, 4> sides;  // top, right, bottom, left
    if (parts.isEmpty()) return sides;
    const auto at = [&](int i) { return parts.value(i); };
    switch (parts.size()) {
        case 1: sides = {at(0), at(0), at(0), at(0)}; break;
        case 2: sides = {at(0), at(1), at(0), at(1)}; break;
        // The left side repeats the right one: "1em 2em 3em" gives 1em, 2em, 3em, 2em.
        case 3: sides = {at(0), at(1), at(2), at(1)}; break;
        default: sides = {at(0), at(1), at(2), at(3)}; break;
    }
    return sides;
}

// This order is shared by Sides, SideIndex and the margin and padding arrays in ResolveStyle,
// which also takes 1 and 3 for the horizontal sides. Change them together.
constexpr std::array<const char*, 4> kSideNames = {"top", "right", "bottom", "left"};

// Returns -1 for other endings, such as the "inline" of "margin-inline", and the caller then
// ignores the property.
int SideIndex(QStringView side) {
    for (int i = 0; i < 4; ++i)
        if (side == QLatin1String(kSideNames[size_t(i)])) return i;
    return -1;
}

// The parts of a font shorthand ("italic bold 1.2em/1.5 Georgia, serif").
std::vector<css::Declaration> FontShorthand(const css::Declaration& font) {
    // The first group is the size, the second the line height behind a slash. The anchors make the
    // whole word match, so "smaller" is not taken for "small".
    static const QRegularExpression size(
        QStringLiteral(R"(^((?:[\d.]+(?:px|pt|pc|em|rem|ex|ch|%|in|cm|mm)?)|xx-small|x-small|small|medium|large|)"
                       R"(x-large|xx-large|smaller|larger)(?:/(\S+))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList words = font.value.simplified().split(' ', Qt::SkipEmptyParts);
    std::vector<css::Declaration> parts;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString lower = words[i].toLower();
        const QRegularExpressionMatch m = size.match(words[i]);
        auto part = [&](const char* property, const QString& value) {
            parts.push_back({QString::fromLatin1(property), value, font.important, false});
        };
        // The size ends the scan, because what follows it is the family list, spaces and commas
        // included. The example above gives italic, bold, 1.2em, 1.5 and "Georgia, serif".
        if (m.hasMatch()) {
            part("font-size", m.captured(1));
            if (!m.captured(2).isEmpty()) part("line-height", m.captured(2));
            const QString family = words.mid(i + 1).join(' ');
            if (!family.isEmpty()) part("font-family", family);
            return parts;
        }
        if (lower == u"italic" || lower == u"oblique")
            part("font-style", lower);
        else if (lower == u"bold" || lower == u"bolder" || lower == u"lighter" ||
                 (lower.size() == 3 && lower[0].isDigit()))
            part("font-weight", lower);
        else if (lower == u"small-caps")
            part("font-variant", lower);
    }
    // Without a size the parts found so far are dropped and the shorthand goes on whole, as with
    // "inherit".
    return {font};  // not one Qt's own reader would get wrong either
}

// Elements that keep their padding as padding; for others ResolveStyle adds it to the margin.
bool TakesPadding(const QString& tag) { return tag == u"td" || tag == u"th" || tag == u"table"; }

bool IsPicture(const QString& tag) { return tag == u"img" || tag == u"image"; }

// Elements that may stand around the whole text of a page: their margins
// belong to the page, not to a paragraph.
bool MayWrapPage(const QString& tag) {
    static const QSet<QString> wrappers = {"html", "body",   "div",    "section", "article",
                                           "main", "header", "footer", "center",  "#document"};
    return wrappers.contains(tag);
}

}  // namespace

std::optional<qreal> LengthPixels(QStringView value, qreal fontPixels, qreal percentBase) {
    // Number and unit must touch and fill the whole value, so "1 em" and "auto" are no lengths.
    static const QRegularExpression length(QStringLiteral(R"(^([+-]?(?:\d+\.?\d*|\.\d+))([a-z%]*)$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = length.match(value.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const qreal number = m.captured(1).toDouble();
    const QString unit = m.captured(2).toLower();
    // A bare number is a length only when it is zero; line-height, where "1.5" is valid, is
    // handled by ResolveStyle itself.
    if (unit.isEmpty()) return number == 0 ? std::optional<qreal>(0) : std::nullopt;
    if (unit == u"px") return number;
    // At 96 pixels and 72 points to the inch, 12pt gives 16.
    if (unit == u"pt") return number * 96 / 72;
    if (unit == u"pc") return number * 16;
    if (unit == u"in") return number * 96;
    if (unit == u"cm") return number * 96 / 2.54;
    if (unit == u"mm") return number * 96 / 25.4;
    // A q is a quarter of a millimetre, and 101.6 is four times 25.4.
    if (unit == u"q") return number * 96 / 101.6;
    if (unit == u"em") return number * fontPixels;
    if (unit == u"rem") return number * kRootFontPixels;
    // Both are taken as half an em, without measuring the font.
    if (unit == u"ex" || unit == u"ch") return number * fontPixels / 2;
    if (unit == u"%") return number * percentBase / 100;
    return std::nullopt;
}

QString DrawnFamily(const QString& list, const QHash<QString, QString>* fonts) {
    static const QHash<QString, QString> generic = {
        {"serif", "DejaVu Serif"},    {"sans-serif", "DejaVu Sans"},    {"monospace", "DejaVu Sans Mono"},
        {"cursive", "DejaVu Serif"},  {"fantasy", "DejaVu Sans"},       {"system-ui", "DejaVu Sans"},
        {"ui-serif", "DejaVu Serif"}, {"ui-sans-serif", "DejaVu Sans"}, {"ui-monospace", "DejaVu Sans Mono"}};
    const bool database = QGuiApplication::instance() != nullptr;  // no font database without one
    // Kept for the life of the process, with negative answers too, so the font database is asked
    // once per spelling of a name.
    static QHash<QString, bool> installed;
    for (QString family : list.split(',')) {
        family = family.trimmed();
        if (family.size() >= 2 && (family.front() == '"' || family.front() == '\'') && family.back() == family.front())
            family = family.mid(1, family.size() - 2).trimmed();
        // The result is wrapped in single quotes, so a name with a quote left inside would break
        // the declaration.
        if (family.isEmpty() || family.contains('\'') || family.contains('"')) continue;
        const QString lower = family.toLower();
        // The book's own faces come first, so an embedded font wins over an installed or generic
        // one of the same name. Keys are lower case, hence the lookup by `lower`.
        if (fonts)
            if (const auto it = fonts->constFind(lower); it != fonts->constEnd()) return '\'' + *it + '\'';
        if (const auto it = generic.constFind(lower); it != generic.constEnd()) return '\'' + *it + '\'';
        if (!database) continue;
        auto it = installed.find(family);
        if (it == installed.end()) it = installed.insert(family, QFontDatabase::hasFamily(family));
        if (*it) return '\'' + family + '\'';
    }
    return list;
}

std::vector<css::Declaration> ResolveStyle(const std::vector<css::Declaration>& given, const MarkupNode& node,
                                           const ComputedStyle& parent, ComputedStyle& own,
                                           const StyleContext& context) {
    const qreal pageWidth = context.pageWidth > 0 ? context.pageWidth : kUnknownPageWidth;
    // Inheritance is this copy; the code below changes only what the element sets. `own` must not
    // be the same object as `parent`, whose font size is still read after own.fontPixels has been
    // written.
    own = parent;
    // Once an element that is no wrapper stands in between, the flag stays off below it: a div
    // inside a td is not page level.
    own.pageLevel = parent.pageLevel && MayWrapPage(node.tag);
    if (node.tag == u"pre") own.preformatted = true;
    // xml:lang goes before lang, and a blank value keeps the inherited language.
    if (const QString lang = node.HasAttribute(u"xml:lang") ? node.Attribute(u"xml:lang") : node.Attribute(u"lang");
        !lang.trimmed().isEmpty())
        own.language = lang.trimmed();

    std::vector<css::Declaration> declarations;
    declarations.reserve(given.size());
    // Shorthands are split in place, so their parts keep their order among the other declarations.
    for (const css::Declaration& d : given) {
        if (d.property == u"font") {
            for (const css::Declaration& part : FontShorthand(d)) declarations.push_back(part);
        } else {
            declarations.push_back(d);
        }
    }

    // The font size first: the element's em and % lengths are of it.
    bool sized = false;
    // The last readable size wins; an unreadable one leaves the earlier result standing.
    for (const css::Declaration& d : declarations)
        if (d.property == u"font-size")
            if (const std::optional<qreal> pixels = FontSizePixels(d.value, parent.fontPixels)) {
                own.fontPixels = *pixels;
                sized = true;
            }
    // Only the computed size changes, for em lengths and for children; no font-size is put out. An
    // h1 in a parent of 16 counts as 32.
    if (!sized && IsHeading(node.tag)) own.fontPixels = parent.fontPixels * HeadingScale(node.tag);
    // Read before the declarations, so a text-align among them overrides the attribute.
    if (QString align = node.Attribute(u"align").trimmed().toLower();
        !align.isEmpty() && !IsPicture(node.tag) && node.tag != u"table" && node.tag != u"hr")
        own.align = align == u"middle" ? QStringLiteral("center") : align;

    // An unset side puts nothing out, whereas an explicit zero puts out "0px".
    std::array<std::optional<qreal>, 4> margin, padding;
    std::vector<css::Declaration> out;
    out.reserve(declarations.size() + 4);
    for (const css::Declaration& d : declarations) {
        const QString& p = d.property;
        const QString value = d.value.trimmed();
        const QString lower = value.toLower();
        auto length = [&](QStringView v, qreal base) { return LengthPixels(v, own.fontPixels, base); };
        if (p == u"font-size") {
            // Writes the final size, not this declaration's own value, so repeated font sizes
            // agree.
            if (sized) out.push_back({p, Pixels(own.fontPixels), d.important, false});
        } else if (p == u"font-family") {
            out.push_back({p, DrawnFamily(value, context.fonts), d.important, false});
        } else if (p == u"text-align") {
            // Goes to own.align and not to `out`; an unknown keyword keeps the inherited
            // alignment.
            if (lower == u"start" || lower == u"left" || lower == u"-webkit-left")
                own.align = QStringLiteral("left");
            else if (lower == u"end" || lower == u"right" || lower == u"-webkit-right")
                own.align = QStringLiteral("right");
            else if (lower == u"center" || lower == u"-webkit-center")
                own.align = QStringLiteral("center");
            else if (lower == u"justify")
                own.align = QStringLiteral("justify");
        } else if (p == u"text-indent") {
            // Only the first word is read, so "1em hanging" gives 1em. A negative indent is kept,
            // unlike a negative margin.
            if (const std::optional<qreal> px = length(value.section(' ', 0, 0), pageWidth)) own.indent = *px;
        } else if (p.startsWith(QLatin1String("margin")) || p.startsWith(QLatin1String("padding"))) {
            const bool isMargin = p.startsWith(QLatin1String("margin"));
            auto& sides = isMargin ? margin : padding;
            const QString base = isMargin ? QStringLiteral("margin") : QStringLiteral("padding");
            // An unreadable value leaves the side as an earlier declaration set it.
            auto set = [&](int side, const QString& v) {
                if (v.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
                    sides[size_t(side)] = 0;
                else if (const std::optional<qreal> px = length(v, pageWidth))
                    sides[size_t(side)] = std::max<qreal>(0, *px);  // no negative margins: nothing off the page
            };
            if (p == base) {
                const std::array<QString, 4> values = Sides(value);
                for (int side = 0; side < 4; ++side) set(side, values[size_t(side)]);
            } else if (const int side = SideIndex(QStringView(p).mid(base.size() + 1)); side >= 0) {
                set(side, value);
            }
        } else if (p == u"line-height") {
            bool number = false;
            const qreal factor = value.toDouble(&number);
            // A plain factor becomes a percentage, "1.5" giving "150%". Zero, negative values and
            // "normal" fall through the branches and are dropped.
            if (number && factor > 0)
                out.push_back({p, QString::number(qRound(factor * 100)) + '%', d.important, false});
            else if (lower.endsWith('%'))
                out.push_back(d);
            else if (const std::optional<qreal> px = length(value, own.fontPixels); px && *px > 0)
                out.push_back({p, Pixels(*px), d.important, false});
        } else if (p == u"letter-spacing" || p == u"word-spacing") {
            if (const std::optional<qreal> px = length(value, own.fontPixels))
                out.push_back({p, Pixels(*px), d.important, false});
        } else if (p == u"width" || p == u"height") {
            // Sizes are for pictures and tables; a block's width is the page's.
            if (!IsPicture(node.tag) && node.tag != u"table" && node.tag != u"td" && node.tag != u"th") continue;
            // A picture's percentage is fixed against the page: "50%" of 240 gives 120px. A table
            // or cell keeps its percentage as written, through the last branch, as do words such
            // as "auto".
            if (lower.endsWith('%') && IsPicture(node.tag)) {
                if (p == u"height") continue;  // of a height no page gives
                if (const std::optional<qreal> px = length(value, pageWidth))
                    out.push_back({p, Pixels(*px), d.important, false});
            } else if (const std::optional<qreal> px = lower.endsWith('%') ? std::nullopt : length(value, pageWidth)) {
                out.push_back({p, Pixels(*px), d.important, false});
            } else {
                out.push_back(d);
            }
        } else if (p == u"white-space") {
            // Assigned both ways, so "normal" also ends the preformatted state inherited from a
            // <pre>.
            own.preformatted = lower.startsWith(QLatin1String("pre"));
            out.push_back(d);
        } else if (p == u"float" || p == u"position" || p == u"max-width" || p == u"min-width" ||
                   p == u"-qt-user-state" || p == u"clear") {
            continue;  // desktop layout: the text takes the page's width
        } else {
            out.push_back(d);
        }
    }

    // A block has no padding in Qt: it is margin there. The page's margins
    // are capped, a share of its width.
    const bool cell = TakesPadding(node.tag);
    // With a page 240 pixels wide the cap is 12.
    const qreal cap = pageWidth * kPageMarginPercent / 100;
    for (int side = 0; side < 4; ++side) {
        std::optional<qreal> m = margin[size_t(side)], pad = padding[size_t(side)];
        // Reset after it is put out, or the cell's padding would be added to its margin as well.
        if (cell && pad) {
            out.push_back({"padding-" + QLatin1String(kSideNames[size_t(side)]), Pixels(*pad), false, false});
            pad.reset();
        }
        if (!m && !pad) continue;
        qreal total = m.value_or(0) + pad.value_or(0);
        // The cap applies to the sum, so padding can't get round it: a left margin of 10 and
        // padding of 8 make 18, cut to 12. Top and bottom are left alone.
        if (own.pageLevel && (side == 1 || side == 3)) total = std::min(total, cap);
        out.push_back({"margin-" + QLatin1String(kSideNames[size_t(side)]), Pixels(total), false, false});
    }
    return out;
}

}  // namespace app
