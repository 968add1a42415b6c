#include "BatchMode.h"

#include "Application.h"
#include "documents/Encodings.h"
#include "pages/ConversionSettings.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace app {

QString ParseBatchOptions(const QStringList& arguments, BatchOptions& options) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        auto value = [&](QString& out) -> bool {
            if (i + 1 >= arguments.size()) return false;
            out = arguments[++i];
            return true;
        };
        QString v;
        if (arg == "--size") {
            if (!value(v)) return "--size needs a value";
            const QRegularExpressionMatch m = QRegularExpression("^(\\d{1,5})x(\\d{1,5})$").match(v);
            if (!m.hasMatch()) return "invalid page size '" + v + "' (240x320, 226x218 or WIDTHxHEIGHT)";
            options.width = m.captured(1).toInt();
            options.height = m.captured(2).toInt();
        } else if (arg == "--series") {
            if (!value(options.series)) return "--series needs a value";
        } else if (arg == "--folder") {
            if (!value(options.folder)) return "--folder needs a value";
        } else if (arg == "--delay") {
            bool ok = false;
            if (!value(v) || (options.delayMs = v.toInt(&ok), !ok)) return "invalid pause '" + v + "' (milliseconds)";
        } else if (arg == "--encoding") {
            if (!value(options.encoding) || app::IconvNameOf(options.encoding).isEmpty())
                return "invalid encoding '" + options.encoding + "' (" + KnownEncodings().join(", ") + ")";
        } else if (arg.startsWith("--")) {
            return "unknown option " + arg;
        } else if (options.file.isEmpty()) {
            options.file = arg;
        } else {
            return "only one file can be converted at a time";
        }
    }
    if (options.file.isEmpty()) return "--convert needs a FILE";
    return QString();
}

int RunBatch(const BatchOptions& options) {
    std::fflush(stdout);
    try {
        Form1->show();
        QCoreApplication::processEvents();
        Form1->LoadDocument(options.file, options.encoding);
        ConversionSettings.PageWidth = options.width;
        ConversionSettings.PageHeight = options.height;
        ConversionSettings.PageDelayMs = options.delayMs;
        ConversionSettings.SeriesName =
            (options.series.isNull() ? QFileInfo(options.file).completeBaseName() : options.series).toStdString();
        ConversionSettings.SaveFolder =
            QDir(options.folder.isEmpty() ? QDir::currentPath() : options.folder).absolutePath().toStdString();
        int pages = 0;
        QObject::connect(Form1, &TForm1::PageWritten, [&pages](const QString& path, int count) {
            pages = count;
            std::printf("%s\n", path.toLocal8Bit().constData());
            std::fflush(stdout);
        });
        Form1->ConvertPages();
        std::printf("%d pages written\n", pages);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagelux: %s\n", ErrorBoxText(MessageOf(error)).toLocal8Bit().constData());
        return 1;
    }
}

}  // namespace app
