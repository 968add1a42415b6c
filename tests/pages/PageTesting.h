// What the page tests share: documents built in code (a book carries the
// book mark), pictures of known colours, the engine's pages written as page
// files and read back with giflib, and what a reader checks on them.
#pragma once

#include "pages/PageEngine.h"
#include "pages/PageLook.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTextImageFormat>

#include <functional>
#include <memory>
#include <vector>

namespace page_testing {

// Qt's HTML reader into a document with the editor's default font; a book
// gets the mark the book readers set.
std::unique_ptr<QTextDocument> Html(const QString& html, bool book = true);
void MarkBook(QTextDocument& document);
// A file read by its reader, as batch mode reads it: the editor's default
// font first.
std::unique_ptr<QTextDocument> Read(const QString& path);

// Colours that the 216-colour cube keeps as they are, none of them grey.
inline constexpr QRgb kFill = 0xFFCC00CC, kFrame = 0xFF00CC00, kOther = 0xFF0066FF;

// A picture of that size: filled, with a frame of another colour a twentieth
// of its smaller side thick (so a scaled copy still shows all four sides).
QImage Picture(QSize size, QRgb fill = kFill, QRgb frame = kFrame);
// Encoded as PNG.
QByteArray Png(const QImage& image);

// The picture as a resource of the document, and the format that shows it
// with its natural size marked, as the readers leave it.
QTextImageFormat AddPicture(QTextDocument& document, const QImage& picture, bool fullPage = false);

PageLook LookWith(const PageOptions& options = PageOptions{});

// The engine's pages written as page files (the closing repeat too) into a
// new folder, read back with giflib, in order.
std::vector<QImage> WrittenPages(PageEngine& engine);
// A page file as giflib decodes it, in RGB.
QImage DecodedFile(const QString& path);

// Every pixel of the page is its background.
bool Blank(const QImage& page, QRgb background = 0xFFFFFFFF);
// The smallest rectangle holding the pixels the test accepts; empty for none.
QRect BoundsOf(const QImage& page, const std::function<bool(QRgb)>& accept);
bool Dark(QRgb colour);   // text ink, antialiased edges aside
bool Inked(QRgb colour);  // anything but the white background

// Rows where a run of rows holding dark pixels starts.
std::vector<int> DarkRunStarts(const QImage& page);

// Every line of the engine's laid-out document lies whole in the drawn band
// of the page its start is on, or is a line taller than the page carried on
// slice after slice; a blank line may be on no page (a book drops pages of
// blank lines). Returns a failure, or an empty string.
QString CheckEveryLineWhole(const PageEngine& engine);

// The reader's checks on a series of pages: none blank, none equal to the
// one before but the closing repeat, which equals the last. Returns a
// failure, or an empty string.
QString CheckSeries(const std::vector<QImage>& pages);

// A file in a new temporary folder kept until the process ends.
QString TemporaryFile(const QString& name, const QByteArray& bytes);

}  // namespace page_testing
