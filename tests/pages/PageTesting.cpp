/*
 * Builds documents and pictures for the page tests, has an engine's pages written to disk and
 * decoded again, and judges the outcome. WrittenPages turns an engine into images; CheckSeries,
 * Blank, BoundsOf and DarkRunStarts work on those pixels alone, while CheckEveryLineWhole compares
 * the engine's page spans with the document's layout and needs no files. The checks hand back a
 * message for the test to report and stop at the first failure. The folder list, the picture
 * counter and the global ConversionSettings are shared by all callers without a lock.
 */
#include "PageTesting.h"

#include "TestSupport.h"
#include "documents/Documents.h"
#include "pages/ConversionSettings.h"
#include "pages/PageConversion.h"
#include "shared/DocumentMarks.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace page_testing {

namespace {

// Folders that live as long as the tests.
std::vector<std::unique_ptr<QTemporaryDir>>& Folders() {
    // Destroying a QTemporaryDir deletes its folder, so the list keeps each one until the process
    // exits and the paths handed out stay usable.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    return folders;
}

QString NewFolder() {
    Folders().push_back(std::make_unique<QTemporaryDir>());
    return Folders().back()->path();
}

std::vector<uint8_t> FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::unique_ptr<QTextDocument> Html(const QString& html, bool book) {
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(PageLook::Editor().DefaultFont);
    document->setHtml(html);
    if (book) MarkBook(*document);
    return document;
}

std::unique_ptr<QTextDocument> Read(const QString& path) {
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(PageLook::Editor().DefaultFont);
    app::LoadDocument(*document, path);
    return document;
}

void MarkBook(QTextDocument& document) {
    // frameFormat() returns a copy, so the mark takes effect only once the format is set back on
    // the root frame.
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setProperty(marks::kBook, true);
    document.rootFrame()->setFrameFormat(format);
}

QImage Picture(QSize size, QRgb fill, QRgb frame) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(frame);
    // A 100 x 60 picture gets a frame of 60 / 20 = 3 pixels; below 20 pixels the division gives 0,
    // which is raised to 1 so that a frame remains.
    const int edge = std::max(1, std::min(size.width(), size.height()) / 20);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size).adjusted(edge, edge, -edge, -edge), QColor::fromRgb(fill));
    return image;
}

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QTextImageFormat AddPicture(QTextDocument& document, const QImage& picture, bool fullPage) {
    // The counter runs over the whole process, so two pictures in one document never share a
    // resource name and replace each other. The caller still has to insert the returned format.
    static int serial = 0;
    const QString name = QString("test-picture:%1").arg(++serial);
    document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(picture.width());
    format.setHeight(picture.height());
    format.setProperty(marks::kNaturalWidth, qreal(picture.width()));
    format.setProperty(marks::kNaturalHeight, qreal(picture.height()));
    if (fullPage) format.setProperty(marks::kFullPage, true);
    return format;
}

PageLook LookWith(const PageOptions& options) {
    PageLook look = PageLook::Editor();
    look.Options = options;
    return look;
}

QImage DecodedFile(const QString& path) {
    const auto decoded = testing_support::DecodeWithGiflib(FileBytes(path));
    const auto& frame = decoded.frames.at(0);
    // A frame's own colour table takes precedence over the file's global one.
    const std::vector<uint8_t>& colors = frame.colors.empty() ? decoded.globalColors : frame.colors;
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // Three bytes per palette entry: in a frame 240 wide, pixel (5, 2) is number 2 * 240 +
            // 5 = 485, and if it holds index 7 its colour is bytes 21 to 23.
            const size_t i = 3 * size_t(frame.pixels.at(size_t(y) * size_t(frame.width) + size_t(x)));
            image.setPixel(x, y, qRgb(colors.at(i), colors.at(i + 1), colors.at(i + 2)));
        }
    return image;
}

std::vector<QImage> WrittenPages(PageEngine& engine) {
    // Starts from the defaults so that settings left by an earlier test don't leak in. The global
    // keeps these values after the call.
    ConversionSettings = TConversionSettings{};
    ConversionSettings.SaveFolder = NewFolder().toStdString();
    ConversionSettings.SeriesName = "page";
    PageConversion conversion(engine, ConversionSettings);
    std::vector<QImage> pages;
    while (!conversion.Done()) pages.push_back(DecodedFile(QString::fromStdString(conversion.WriteNext())));
    return pages;
}

// Alpha is forced to opaque on both sides, so only the RGB part counts. An image without pixels is
// blank.
bool Blank(const QImage& page, QRgb background) {
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) | 0xFF000000) != (background | 0xFF000000)) return false;
    return true;
}

// The test sees each colour with alpha set to opaque. Accepted pixels at (3, 4) and (10, 6) give a
// rectangle at 3, 4 of 8 x 3.
QRect BoundsOf(const QImage& page, const std::function<bool(QRgb)>& accept) {
    QRect bounds;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (accept(page.pixel(x, y) | 0xFF000000)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Goes by brightness, not hue: kFill and kFrame both have a grey value of 102, so these pictures
// count as dark too.
bool Dark(QRgb colour) { return qGray(colour) < 128; }
bool Inked(QRgb colour) { return (colour & 0xFFFFFF) != 0xFFFFFF; }

// Dark rows 10 to 18 and 25 to 33 give 10 and 25; lines whose ink touches vertically merge into
// one run.
std::vector<int> DarkRunStarts(const QImage& page) {
    std::vector<int> starts;
    bool previous = false;
    for (int y = 0; y < page.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < page.width() && !dark; ++x) dark = Dark(page.pixel(x, y));
        if (dark && !previous) starts.push_back(y);
        previous = dark;
    }
    return starts;
}

QString CheckEveryLineWhole(const PageEngine& engine) {
    const QTextDocument& document = engine.Document();
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    const int height = engine.TextArea().height();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qreal blockTop = layout->blockBoundingRect(block).top();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            // A line's y is relative to its block, so the block's top is added to compare it with
            // the page spans.
            const qreal top = blockTop + line.y(), bottom = top + line.height();
            const QString text = block.text().mid(line.textStart(), line.textLength());
            const QString where =
                QString("line %1 of block %2 '%3' at y %4").arg(i).arg(block.blockNumber()).arg(text.left(20)).arg(top);
            // The pages that draw it: their band and their lines' stretch hold it.
            int whole = 0;
            std::vector<const PageSpan*> slices;
            for (const PageSpan& page : engine.Pages()) {
                // The quarter pixel keeps a line that only touches the boundary off the page: one
                // from 100 to 118 is not drawn by a page whose LinesBottom is 100.
                const bool drawn = bottom > page.LinesTop + 0.25 && top < page.LinesBottom - 0.25;
                if (!drawn) continue;
                if (top >= page.Top - 0.001 && bottom <= page.Top + page.Height + 0.999)
                    ++whole;
                else if (page.Top < bottom && page.Top + page.Height > top)
                    slices.push_back(&page);
            }
            if (bottom - top > height) {
                // Slices of the page height, one after another, from its top.
                qreal covered = top;
                // Slices at 0, 300 and 600, each 300 high, carry a 700 pixel line to 900. Without
                // the middle one, covered stays at 300, the slice at 600 is passed over and the
                // line fails. This relies on the pages coming in order from the top.
                for (const PageSpan* slice : slices)
                    if (slice->Top <= covered + 0.999) covered = std::max<qreal>(covered, slice->Top + slice->Height);
                if (covered + 0.999 < bottom) return where + ": a tall line with slices missing";
                continue;
            }
            // Only a blank line on no page is excused, and only in a document with the book mark.
            if (whole == 0 && text.trimmed().isEmpty() &&
                engine.Document().rootFrame()->frameFormat().boolProperty(marks::kBook))
                continue;  // a blank line of a dropped page
            if (whole != 1) return where + QString(": whole on %1 pages").arg(whole);
        }
    }
    return {};
}

QString CheckSeries(const std::vector<QImage>& pages) {
    // Must come first: the next check indexes size() - 2, which would wrap around for fewer than
    // two pages.
    if (pages.size() < 2) return "fewer than two page files";
    if (pages.back() != pages[pages.size() - 2]) return "the closing page does not repeat the last";
    // Leaves out the closing repeat, which would otherwise fail as equal to the page before it.
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        if (Blank(pages[i])) return QString("page %1 is blank").arg(i);
        if (i > 0 && pages[i] == pages[i - 1]) return QString("page %1 equals the page before").arg(i);
    }
    return {};
}

QString TemporaryFile(const QString& name, const QByteArray& bytes) {
    // A folder of its own for each file lets tests reuse a name without overwriting.
    const QString path = QDir(NewFolder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

}  // namespace page_testing
