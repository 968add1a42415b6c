#include "PageHeadings.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kSoftHyphen(0x00AD);

// The pixel size the font is drawn at on the page's 96 dots per inch.
qreal PixelsOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72; }

// The widest word of the block as its fragments draw it, and the smallest
// size of text in it. A word runs from space to space across fragments.
struct Words {
    qreal Widest = 0;
    qreal Smallest = 0;
};

Words MeasureWords(const QTextBlock& block, const QPaintDevice* device) {
    Words words;
    qreal word = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QFont font = fragment.charFormat().font();  // resolved against the document's default
        const qreal pixels = PixelsOf(font);
        if (pixels > 0 && (words.Smallest == 0 || pixels < words.Smallest)) words.Smallest = pixels;
        const QFontMetricsF metrics(font, device);
        QString piece;
        auto flush = [&] {
            if (!piece.isEmpty()) word += metrics.horizontalAdvance(piece);
            piece.clear();
        };
        for (const QChar c : fragment.text()) {
            if (c.isSpace() || c == QChar::LineSeparator || c == QChar::ObjectReplacementCharacter) {
                flush();
                words.Widest = std::max(words.Widest, word);
                word = 0;
            } else if (c != kSoftHyphen) {
                piece += c;
            }
        }
        flush();
    }
    words.Widest = std::max(words.Widest, word);
    return words;
}

// Every size of the block at the scale, as pixel sizes of its own.
// A size at or above the body's stays there.
void ScaleBlockText(const QTextBlock& block, qreal scale, qreal body, FormatEdits& edits) {
    auto scaled = [scale, body](QTextCharFormat format) {
        const qreal pixels = PixelsOf(format.font());
        format.clearProperty(QTextFormat::FontSizeAdjustment);
        format.clearProperty(QTextFormat::FontPointSize);
        const qreal smaller = std::max(std::floor(pixels * scale + 1e-6), std::min(pixels, body));
        format.setProperty(QTextFormat::FontPixelSize, std::max(1, int(smaller)));
        return format;
    };
    edits.BlockChars.emplace_back(block.position(), scaled(block.charFormat()));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        edits.Chars.push_back(
            {fragment.position(), fragment.position() + fragment.length(), scaled(fragment.charFormat())});
    }
}

}  // namespace

void FitHeadings(QTextDocument& document, const PageSetting& setting) {
    const qreal body = PixelsOf(setting.DefaultFont);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() <= 0 || document.frameAt(block.position()) != document.rootFrame())
            continue;
        const qreal room = LineRoom(document, block, setting.TextArea.width());
        // The sizes round down to whole pixels and glyph advances do not
        // shrink quite in proportion: a few rounds, each a little smaller.
        for (int round = 0; round < 4; ++round) {
            const Words words = MeasureWords(block, setting.Device);
            if (words.Widest <= room || words.Smallest <= body) break;
            const qreal scale = std::max(body / words.Smallest, room / words.Widest * (1 - 0.02 * round));
            FormatEdits edits;
            ScaleBlockText(block, scale, body, edits);
            edits.Apply(document);
        }
    }
}
