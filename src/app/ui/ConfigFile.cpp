/*
 * Reads and writes a settings file as a list of lines, parses whole numbers strictly, and picks
 * where the settings live. Reading and writing each handle the whole file in one go, with no state
 * kept between calls. ChooseConfigPath tests the program's folder with IsSystemFolder before it
 * looks for a file there.
 */
#include "ConfigFile.h"

#include "documents/FileIO.h"
#include "documents/TextDecoding.h"
#include "shared/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <climits>

namespace app {

QStringList ReadConfigLines(const QString& path) {
    const QByteArray bytes = ReadFileBytes(path);
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        lines.append(DecodeUtf8OrCp1251(bytes.mid(start, end - start)));
        // CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b"; a break at the very
        // end adds no empty line.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

void WriteConfigLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    WriteFileAtomically(path, bytes);
}

int StrToInt(const QString& text) {
    // Digits only after the sign: toLongLong alone would take white space too.
    const qsizetype digits = text.startsWith('+') || text.startsWith('-') ? 1 : 0;
    // Empty text or a bare sign fails here, having no digit.
    bool ok = text.size() > digits &&
              std::all_of(text.begin() + digits, text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
    // Clears ok past 64 bits; 2147483648 still fits and is stopped by the int range check.
    const qlonglong value = ok ? text.toLongLong(&ok) : 0;
    if (!ok || value < INT_MIN || value > INT_MAX)
        throw messages::Error<platform::EConvertError>(messages::Id::NotAnInteger, {text.toStdString()});
    return int(value);
}

QString UserConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/pagelux";
}

bool IsSystemFolder(const QString& folder) {
    // The canonical path resolves links but is empty for a missing folder, which is then compared
    // by its cleaned name.
    const QString path = QFileInfo(folder).canonicalFilePath().isEmpty() ? QDir::cleanPath(folder)
                                                                         : QFileInfo(folder).canonicalFilePath();
    // The added slash keeps "/optional" from matching "/opt".
    for (const char* prefix : {"/usr", "/bin", "/sbin", "/lib", "/opt", "/snap"})
        if (path == prefix || path.startsWith(QString(prefix) + '/')) return true;
    return false;
}

QString ChooseConfigPath(const QString& programFolder, const QString& userFolder) {
    const QString beside = programFolder + "/config.ini";
    // Root may write anywhere: an installed program still never keeps its
    // settings beside the system's executables.
    if (!IsSystemFolder(programFolder) && (QFileInfo::exists(beside) || QFileInfo(programFolder).isWritable()))
        return beside;
    QDir().mkpath(userFolder);
    return userFolder + "/config.ini";
}

}  // namespace app
