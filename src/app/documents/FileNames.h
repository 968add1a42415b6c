// File names as the system has them: bytes, which need not be UTF-8. A name
// read from the command line keeps every byte: a byte that is not part of
// valid UTF-8 becomes the lone surrogate U+DC80 to U+DCFF (as Python's
// "surrogateescape" does), and turns back into that byte when the file is
// opened. Valid UTF-8 names are the same as QFile::decodeName gives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace app {

QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);

// The program's arguments after the program name, each through DecodeFileName.
QStringList DecodeArguments(int argc, char** argv);

}  // namespace app
