
#include "CommandLine.h"

#include "Application.h"
#include "Languages.h"

namespace app {

namespace {

using messages::Id;

bool Is(const QString& arg, const char* longName, const char* shortName) { return arg == longName || arg == shortName; }

// --lang may stand anywhere; it is taken out before the rest is read.
CommandLineError TakeLanguage(QStringList& arguments, QString& language) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") break;
        if (arguments[i] != "--lang") continue;
        if (i + 1 >= arguments.size()) return Wrong(Id::NeedsValue, {"--lang"});
        // A language not known leaves the system's to say so.
        const QString given = arguments[i + 1];
        if (given != "ru" && given != "en") return Wrong(Id::InvalidLanguage, {given.toStdString()});
        language = given;
        arguments.remove(i, 2);
        --i;
    }
    return {};
}

}  // namespace

CommandLineError ParseCommandLine(const QStringList& given, CommandLine& line) {
    QStringList arguments = given;
    if (const CommandLineError error = TakeLanguage(arguments, line.language)) return error;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == "--") break;
        if (arg == "--size" && i + 1 < arguments.size() && arguments[i + 1] == "list") {
            line.mode = CommandLine::Mode::SizeList;
            return {};
        }
        if (Is(arg, "--help", "-h")) {
            line.mode = CommandLine::Mode::Help;
            return {};
        }
        if (Is(arg, "--version", "-V")) {
            line.mode = CommandLine::Mode::Version;
            return {};
        }
    }
    if (!arguments.isEmpty() && arguments.front() == "--convert") {
        line.mode = CommandLine::Mode::Convert;
        return ParseBatchOptions(arguments.mid(1), line.batch);
    }
    if (!arguments.isEmpty() && arguments.front() == "--screenshots") {
        if (arguments.size() != 2) return Wrong(Id::NeedsValue, {"--screenshots"});
        line.mode = CommandLine::Mode::Screenshots;
        line.folder = arguments[1];
        return {};
    }
    bool positionalOnly = false;
    for (const QString& arg : arguments) {
        if (!positionalOnly && arg == "--") {
            positionalOnly = true;
        } else if (!positionalOnly && arg.startsWith('-') && arg != "-") {
            return Wrong(Id::UnknownOption, {arg.toStdString()});
        } else if (line.file.isEmpty()) {
            line.file = arg;
        } else {
            return Wrong(Id::OneFileOpened);
        }
    }
    return {};
}

namespace {

// The usage line's and the option list's column.
constexpr int kUsageColumn = 25, kHelpColumn = 18, kWidth = 80;

QString InLanguage(const BatchOption::Text& text) {
    return QString::fromUtf8(UserLanguage() == messages::Language::Russian ? text.russian : text.english);
}

// "  pagelux --convert FILE [--size ...] ...", wrapped at the width.
QString UsageLine() {
    QString out = TextOf(Id::HelpConvert);
    QString line = out;
    for (const BatchOption& option : BatchOptionTable()) {
        const BatchOption::Text& value = option.usage.english != nullptr ? option.usage : option.value;
        const QString item =
            QString("[%1%2]").arg(option.name, value.english != nullptr ? " " + InLanguage(value) : QString());
        if (line.size() + 1 + item.size() > kWidth) {
            out += '\n' + QString(kUsageColumn, ' ');
            line = QString(kUsageColumn, ' ');
        } else {
            out += ' ';
            line += ' ';
        }
        out += item;
        line += item;
    }
    return out + '\n';
}

// "  --margin PX     pixels kept clear ...", one option a paragraph.
QString OptionLines() {
    QString out;
    for (const BatchOption& option : BatchOptionTable()) {
        QString head = QString("  ") + option.name;
        if (option.value.english != nullptr) head += ' ' + InLanguage(option.value);
        head = head.leftJustified(kHelpColumn - 1) + ' ';
        const QStringList lines = InLanguage(option.help).split('\n');
        out += head + lines.front() + '\n';
        for (qsizetype i = 1; i < lines.size(); ++i) out += QString(kHelpColumn, ' ') + lines[i] + '\n';
    }
    return out;
}

}  // namespace

QString HelpText() {
    return TextOf(Id::HelpEditor) + UsageLine() + TextOf(Id::HelpModes) + OptionLines() + TextOf(Id::HelpEnd);
}

}  // namespace app
