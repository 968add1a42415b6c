/*
 * Turns a QTextDocument into RTF bytes. WriteRtf walks the blocks and their fragments and builds
 * the body first, asking Tables for the number of each font and colour it meets. The tables are
 * complete only after that walk, so they are put in front of the finished body at the end.
 * Fragment text and font names both pass through Escape.
 */
#include "RtfWriter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>
#include <vector>

namespace app {

namespace {

// Text as RTF: 7-bit characters as they are, others as \uN with '?' for
// readers that know no Unicode.
QByteArray Escape(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word and is not text; without it, letters that follow
            // would be read as part of the word.
            out += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x80) {
            // RTF takes N as a signed 16-bit number, so U+F020 (61472) goes out as -4064. A
            // character outside the BMP is two UTF-16 units and gives two such words. Control
            // characters below 0x20 that matched no branch are dropped.
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
    return out;
}

// Numbers fonts and colours in order of first use. Entries are only appended, so a number already
// written into the body stays right.
class Tables {
public:
    int Font(const QString& family) {
        const QString name = family.isEmpty() ? QStringLiteral("Tahoma") : family;
        for (int i = 0; i < int(fonts_.size()); ++i)
            if (fonts_[size_t(i)] == name) return i;
        fonts_.push_back(name);
        return int(fonts_.size()) - 1;
    }
    int Color(const QColor& color) {
        for (int i = 0; i < int(colors_.size()); ++i)
            if (colors_[size_t(i)] == color.rgb()) return i + 1;
        colors_.push_back(color.rgb());
        // Colours count from 1, because ColorTable writes an empty entry 0 before the first ';'.
        return int(colors_.size());
    }
    QByteArray FontTable() const {
        QByteArray out = "{\\fonttbl";
        for (size_t i = 0; i < fonts_.size(); ++i)
            out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil\\fcharset0 " + Escape(fonts_[i]) + ";}";
        return out + "}";
    }
    QByteArray ColorTable() const {
        QByteArray out = "{\\colortbl;";
        for (QRgb c : colors_)
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
                   QByteArray::number(qBlue(c)) + ";";
        return out + "}";
    }

private:
    std::vector<QString> fonts_;
    std::vector<QRgb> colors_;
};

QByteArray Alignment(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return "\\qc";
    if (a & Qt::AlignRight) return "\\qr";
    if (a & Qt::AlignJustify) return "\\qj";
    return "\\ql";
}

}  // namespace

QByteArray WriteRtf(const QTextDocument& document, std::optional<QColor> background) {
    Tables tables;
    // Registered first so that the document's own font gets number 0, the one \deff0 names.
    tables.Font(document.defaultFont().family());
    // pointSizeF() is -1 for a font sized in pixels; at 96 pixels to the inch, 16 pixels give 12
    // points.
    const qreal defaultPoints = document.defaultFont().pointSizeF() > 0
                                    ? document.defaultFont().pointSizeF()
                                    : document.defaultFont().pixelSize() * 72.0 / 96.0;
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Written between blocks, not after the last one, which would add an empty paragraph.
        if (block != document.begin()) body += "\\par\n";
        // \pard resets the paragraph format, so nothing carries over from the block before.
        body += "\\pard" + Alignment(block.blockFormat().alignment()) + ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat f = fragment.charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            const QString family = !families.isEmpty() ? families.front() : document.defaultFont().family();
            const qreal points = f.fontPointSize() > 0 ? f.fontPointSize() : defaultPoints;
            // The braces end the formatting with the fragment, so no style has to be switched off.
            body += "{\\f" + QByteArray::number(tables.Font(family));
            // \fs counts half points: 10.5 points become 21.
            body += "\\fs" + QByteArray::number(int(std::lround(points * 2)));
            if (f.fontWeight() >= QFont::Bold) body += "\\b";
            if (f.fontItalic()) body += "\\i";
            if (f.fontUnderline()) body += "\\ul";
            if (f.fontStrikeOut()) body += "\\strike";
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                body += "\\cf" + QByteArray::number(tables.Color(f.foreground().color()));
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
                body += "\\chcbpat" + QByteArray::number(tables.Color(f.background().color()));
            body += ' ' + Escape(fragment.text()) + '}';
        }
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
    out += tables.FontTable() + "\n" + tables.ColorTable() + "\n";
    if (background) {
        // Red sits in the low byte: red 255, green 128, blue 0 give 255 + 128 * 256 = 33023.
        const int bgr = background->red() | (background->green() << 8) | (background->blue() << 16);
        out += "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv " + QByteArray::number(bgr) + "}}}}}\n";
    }
    out += "\\viewkind4\n" + body + "\n}\n";
    return out;
}

}  // namespace app
