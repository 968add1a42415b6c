// What the page tests share with the window's and batch mode's page tests,
// beside PageTesting.h: the pixels of a page, page files written into new
// folders, a book read back with libzip, and prose to lay out.
#pragma once

#include "PageTesting.h"
#include "TestSupport.h"
#include "pages/ConversionRequest.h"
#include "pages/PageConversion.h"
#include "pages/PageEngine.h"
#include "pages/PageLook.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <zip.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace test_pages {

using page_testing::Dark;
using page_testing::DarkRunStarts;
using page_testing::LookWith;
inline QImage DecodedPage(const QString& path) { return page_testing::DecodedFile(path); }

// New folders for page files, in a temporary folder of the test's own.
class Folders {
public:
    QString New() {
        const QString folder = dir_.filePath(QString("pages%1").arg(++count_));
        QDir().mkpath(folder);
        return folder;
    }
    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    int count_ = 0;
};

inline constexpr QChar kSoftHyphen(0x00AD);

inline std::vector<uint8_t> FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::set<QRgb> ColoursOf(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours;
}

// First row (or column) holding a dark pixel within the given band; -1 for none.
inline int FirstDarkRow(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Dark(image.pixel(x, y))) return y;
    return -1;
}
inline int FirstDarkColumn(const QImage& image, int top, int bottom) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < std::min(bottom, image.height()); ++y)
            if (Dark(image.pixel(x, y))) return x;
    return -1;
}
inline bool AllBackground(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

// Every page the engine has, written as files into the folder; the paths in order.
inline QStringList WritePages(PageEngine& engine, const QString& folder, const QString& series) {
    ConversionRequest request;
    request.SaveFolder = folder.toStdString();
    request.SeriesName = series.toStdString();
    PageConversion conversion(engine, request);
    QStringList paths;
    while (!conversion.Done()) paths << QString::fromStdString(conversion.WriteNext());
    return paths;
}

inline std::unique_ptr<QTextDocument> Document(const QString& text, QColor colour = Qt::black) {
    auto document = std::make_unique<QTextDocument>();
    QTextCharFormat format;
    format.setForeground(colour);
    QTextCursor(document.get()).insertText(text, format);
    return document;
}

inline QString Prose(int paragraphs) {
    QStringList text;
    for (int i = 1; i <= paragraphs; ++i)
        text << QString::fromUtf8(
                    "Абзац %1: съешь же ещё этих мягких французских булок, да выпей чаю. "
                    "The quick brown fox jumps over the lazy dog.")
                    .arg(i);
    return text.join('\n');
}

struct ZipEntry {
    QString Name;
    std::vector<uint8_t> Bytes;
    int Method = -1;
};

// The archive's entries in their order, read with libzip.
inline std::vector<ZipEntry> ReadZip(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (archive == nullptr) return {};
    std::vector<ZipEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        ZipEntry entry{QString::fromUtf8(stat.name), std::vector<uint8_t>(size_t(stat.size)), stat.comp_method};
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (file == nullptr || zip_fread(file, entry.Bytes.data(), stat.size) != zip_int64_t(stat.size))
            entry.Bytes.clear();
        if (file != nullptr) zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    zip_close(archive);
    return entries;
}

}  // namespace test_pages
