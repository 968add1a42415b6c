// What the reader tests and the window's commands share: a character's
// format, a paragraph's alignment, the pictures a document holds, the text
// of the FB2 fixture, a file written for a test.
#pragma once

#include "documents/DocumentImages.h"

#include <QFile>
#include <QSizeF>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <vector>

namespace test_documents {

// The format of the first character of the first occurrence of text (of
// the last one when asked).
inline QTextCharFormat FormatAt(const QTextDocument& document, const QString& text, bool last = false) {
    const QTextCursor found =
        last ? document.find(text, document.characterCount(), QTextDocument::FindBackward) : document.find(text);
    if (found.isNull()) return QTextCharFormat();
    QTextCursor at(found.document());
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

inline Qt::Alignment AlignmentAt(const QTextDocument& document, const QString& text) {
    return document.find(text).block().blockFormat().alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
}

inline QString FamilyOf(const QTextCharFormat& format) {
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.front();
}

struct Image {
    QString name;
    QSizeF natural, shown;
};

inline std::vector<Image> ImagesOf(const QTextDocument& document) {
    std::vector<Image> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QTextImageFormat image = format.toImageFormat();
            // Only a picture the document holds counts: nothing may be fetched later.
            if (document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>().isNull()) continue;
            images.push_back({image.name(),
                              QSizeF(image.doubleProperty(app::kNaturalWidthProperty),
                                     image.doubleProperty(app::kNaturalHeightProperty)),
                              QSizeF(image.width(), image.height())});
        }
    return images;
}

// Writes the bytes into a new file of the folder; its path, empty on failure.
inline QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(bytes);
    return path;
}

// tests/fixtures/books/book.fb2 as the editor shows it.
inline constexpr const char* kFb2Text =
    "Иван Петров, Второй\nКнига проб\nЭпиграф книги.\nМудрец\nГлава 1\nНачало\n"
    "Первый курсив и жирный абзац.\n\nВторой абзац1.\n\uFFFC\nСтих\nСтрока раз,\nстрока два.\nПоэт\n"
    "Часть 1.1\nВложенный текст.\nГлава 2\nПодзаголовок\nЗелёная \uFFFC картинка и пропущенная \uFFFC гифка.\n"
    "Цитата.\n1\nСноска.";

}  // namespace test_documents
