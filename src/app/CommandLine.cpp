
/*
 * Decides from the arguments what the program is to do and stores the choice in a CommandLine.
 * ParseCommandLine first takes --lang out of a copy of the arguments, then looks for requests for
 * information, then for a leading --convert or --screenshots, and reads what remains as the
 * editor's file. The options of a conversion are handed on to ParseBatchOptions. Errors are
 * returned, not raised: an empty CommandLineError means success.
 */
#include "CommandLine.h"

#include <QCoreApplication>

namespace app {

namespace {

bool Is(const QString& arg, const char* longName, const char* shortName) { return arg == longName || arg == shortName; }

// --lang may stand anywhere; it is taken out before the rest is read.
CommandLineError TakeLanguage(QStringList& arguments, QString& language) {
    // When --lang is repeated, the last one wins, but each value is checked, so a wrong one is
    // refused even if a right one follows.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // What follows "--" is a file name, so a file called "--lang" can still be given there.
        if (arguments[i] == "--") break;
        if (arguments[i] != "--lang") continue;
        // QT_TRANSLATE_NOOP only marks the text for translation and leaves it as it is. The text
        // and the argument for %1 are returned apart, because the translation is looked up by the
        // unfilled text.
        if (i + 1 >= arguments.size()) return {QT_TRANSLATE_NOOP("CommandLine", "%1 needs a value"), {"--lang"}};
        language = arguments[i + 1];
        if (language != "ru" && language != "en")
            return {QT_TRANSLATE_NOOP("CommandLine", "invalid language '%1' (ru or en)"), {language}};
        arguments.remove(i, 2);
        // After the removal the next argument stands at index i, and stepping back makes the loop
        // visit it. With --lang at the front i becomes -1 for a moment, which the signed qsizetype
        // allows.
        --i;
    }
    return {};
}

}  // namespace

CommandLineError ParseCommandLine(const QStringList& given, CommandLine& line) {
    // Works on a copy, since TakeLanguage removes what it reads.
    QStringList arguments = given;
    if (const CommandLineError error = TakeLanguage(arguments, line.language)) return error;
    // These requests are found anywhere before "--" and win over everything else, so "--convert
    // a.txt --help" shows the help even if other arguments are wrong. If there are several, the
    // first one counts. The language has been read by then and applies to the text shown.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == "--") break;
        // Only the word "list" is handled here; any other value of --size is left for
        // ParseBatchOptions.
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
    // Must come first once --lang is gone; anywhere else it ends as an unknown option below.
    // mid(1) drops just this word, so a "--" further on still reaches ParseBatchOptions, which
    // treats it by the same rule.
    if (!arguments.isEmpty() && arguments.front() == "--convert") {
        line.mode = CommandLine::Mode::Convert;
        return ParseBatchOptions(arguments.mid(1), line.batch);
    }
    if (!arguments.isEmpty() && arguments.front() == "--screenshots") {
        if (arguments.size() != 2) return {QT_TRANSLATE_NOOP("CommandLine", "%1 needs a value"), {"--screenshots"}};
        line.mode = CommandLine::Mode::Screenshots;
        line.folder = arguments[1];
        return {};
    }
    // What is left is a call of the editor with at most one file. line.mode is not touched here,
    // so it keeps the value it came with.
    bool positionalOnly = false;
    for (const QString& arg : arguments) {
        if (!positionalOnly && arg == "--") {
            positionalOnly = true;
        } else if (!positionalOnly && arg.startsWith('-') && arg != "-") {
            // Options of a conversion end here when --convert is not in front: "--cbz a.txt" is
            // refused as an unknown option.
            return {QT_TRANSLATE_NOOP("CommandLine", "unknown option %1"), {arg}};
        } else if (line.file.isEmpty()) {
            line.file = arg;
        } else {
            return {QT_TRANSLATE_NOOP("CommandLine", "only one file can be opened at a time"), {}};
        }
    }
    return {};
}

// The adjacent literals form one single text, which is also the key of its translation in the
// context "CommandLine". After any change to it, even of a space, an older translation no longer
// matches and the text appears as written here. The line breaks and the columns are part of the
// text, so a translation has to bring its own.
QString HelpText() {
    return QCoreApplication::translate(
        "CommandLine",
        "Usage:\n"
        "  pagelux [--lang ru|en] [FILE]\n"
        "      Opens the editor, with FILE loaded when given. Format\n"
        "      the text, choose the page size, series name, folder and pause in the\n"
        "      settings window, and press \"Преобразовать\" to write the pages.\n"
        "  pagelux --convert FILE [--size 240x320|226x218|WxH|NAME] [--series NAME]\n"
        "                         [--folder DIR] [--delay MS] [--encoding NAME]\n"
        "                         [--palette cube216|gray256|gray16|gray4|bw] [--crisp]\n"
        "                         [--margin PX] [--spacing PERCENT] [--font-size PT]\n"
        "                         [--hyphenate] [--cbz] [--reflow auto|on|off]\n"
        "      Converts FILE to numbered GIF pages without a person: 240 x 320 pages,\n"
        "      named after the file, in the current folder, with no pause, unless the\n"
        "      options say otherwise. config.ini is not touched. Prints each page file\n"
        "      and then the number of pages. FILE is a text, RTF, FB2, EPUB, HTML\n"
        "      or Markdown file.\n"
        "  pagelux --size list\n"
        "      Prints the device sizes --size takes by name, with a book's body\n"
        "      text size on each.\n"
        "  pagelux --screenshots DIR\n"
        "      Writes pictures of both windows into DIR.\n"
        "  pagelux --help | -h       Shows this text.\n"
        "  pagelux --version | -V    Shows the version.\n"
        "\n"
        "Options:\n"
        "  --size WxH      page width and height in pixels, 1 to 65535 each, or a\n"
        "                  device's name (qvga, eink6, ...: see --size list)\n"
        "  --series NAME   series name, the start of every page file's name\n"
        "  --folder DIR    folder of the page files\n"
        "  --delay MS      pause after each page, 0 to 60000 milliseconds\n"
        "  --encoding NAME code page of a text (utf-8, utf-16, windows-1251, koi8-r,\n"
        "                  cp866), instead of the one told from its letters\n"
        "  --palette NAME  the pages' colours: cube216 (216 colours, the default),\n"
        "                  gray256, gray16 or gray4 greys, bw (black and white)\n"
        "  --crisp         text without antialiasing\n"
        "  --margin PX     pixels kept clear on every side of the text\n"
        "  --spacing PCT   line height in percent, 50 to 400\n"
        "  --font-size PT  body text size in points, 4 to 144 (default: a book's\n"
        "                  reading size for the device size, see --size list; a\n"
        "                  text's own sizes); the other sizes keep their proportion\n"
        "  --hyphenate     break words with a hyphen: Russian, English, and the\n"
        "                  languages a book declares where /usr/share/hyphen has them\n"
        "  --cbz           also SERIES.cbz, a comic-book archive of the pages\n"
        "  --reflow WHEN   join the hand-wrapped lines of a plain text into\n"
        "                  paragraphs: auto (where it looks wrapped, the default),\n"
        "                  on (every paragraph of prose), off (keep every line)\n"
        "  --lang ru|en    language of the windows and messages (default: the\n"
        "                  system's; Russian unless it is English)\n"
        "  --              everything after it is a file name\n"
        "\n"
        "Exit status: 0 on success, 1 when a file, folder or setting is refused or\n"
        "the conversion fails, 2 when the command line is wrong, 130 or 143 when\n"
        "SIGINT or SIGTERM stopped a conversion after a page.\n"
        "Without a display the program uses Qt's offscreen platform by itself.\n");
}

}  // namespace app
