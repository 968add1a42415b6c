#include "DocumentWarnings.h"

#include <cstdio>

namespace app {

namespace {

WarningSink& Sink() {
    static WarningSink sink;
    return sink;
}

}  // namespace

QString WarningText(Warning warning, const QString& subject) {
    switch (warning) {
        case Warning::ResourceOutsideBook: return QStringLiteral("\"%1\" is outside the book: left out").arg(subject);
        case Warning::ResourceMissing: return QStringLiteral("\"%1\" is not in the book: left out").arg(subject);
        case Warning::ResourceNotRegular:
            return QStringLiteral("\"%1\" is not a regular file (a FIFO, a device or a folder): left out").arg(subject);
        case Warning::ResourceTooLarge: return QStringLiteral("\"%1\" is larger than 50 MB: left out").arg(subject);
        case Warning::BookResourcesTooLarge:
            return QStringLiteral("\"%1\" would take the book's pictures and stylesheets past 256 MB: left out")
                .arg(subject);
        case Warning::ResourceUnreadable: return QStringLiteral("\"%1\" cannot be read: left out").arg(subject);
        case Warning::PictureNotShown:
            return QStringLiteral("\"%1\" is not a PNG, JPEG, GIF, WebP or SVG picture that can be shown: left out")
                .arg(subject);
        case Warning::PictureTooLarge:
            return QStringLiteral(
                       "\"%1\" is a picture of more than 16 megapixels that cannot be made smaller: left out")
                .arg(subject);
        case Warning::StructureFlattened:
            return QStringLiteral("\"%1\" is nested too deep: the deeper part is laid out as plain paragraphs")
                .arg(subject);
        case Warning::SpineItemNotShown:
            return QStringLiteral(
                       "\"%1\" is a part of the book of a kind that cannot be shown, with no fallback that "
                       "can: left out")
                .arg(subject);
    }
    return subject;
}

void Warn(Warning warning, const QString& subject) {
    if (Sink()) {
        Sink()(warning, subject);
        return;
    }
    std::fprintf(stderr, "pagelux: warning: %s\n", WarningText(warning, subject).toLocal8Bit().constData());
}

WarningSink SetWarningSink(WarningSink sink) {
    WarningSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

}  // namespace app
