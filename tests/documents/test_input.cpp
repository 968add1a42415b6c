// Reading files from outside: only regular files of bounded size, names that
// are not UTF-8, and text cut inside its last character.
#include "documents/Documents.h"
#include "documents/FileIO.h"
#include "documents/FileNames.h"
#include "documents/RtfReader.h"
#include "documents/TextDecoding.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A read that blocks or grows for ever would hang the suite: end it loudly.
class Watchdog {
public:
    // Starts the thread in the initialiser list. It polls done_ 200 times with 50 ms sleeps, 10 s
    // in all, and returns at the first poll that finds done_ set.
    explicit Watchdog(const char* what)
        : thread_([this, what] {
              for (int i = 0; i < 200 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
              if (!done_) {
                  std::fprintf(stderr, "FAIL: reading %s did not end within 10 s\n", what);
                  // A main thread stuck inside a read cannot be unwound, so the process ends here
                  // without running destructors.
                  std::_Exit(1);
              }
          }) {}
    // The flag must be set before the join, or the join would wait out the full 10 s and the
    // process would exit as a failure. The wait is at most about one 50 ms sleep.
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

private:
    // Declared before thread_ because members are built in this order: the new thread reads the
    // flag at once.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Returns the message of an EFOpenError, or an empty string when the read succeeds, which then
// fails the prefix check in the caller. Other exceptions pass through to the test.
QString ErrorOfReading(const QString& path) {
    try {
        app::ReadFileBytes(path);
    } catch (const platform::EFOpenError& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

}  // namespace

class InputTests : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

private slots:
    void readRefusesWhatIsNotARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never
        // reaches an end, so both must be refused before any reading.
        QTest::newRow("FIFO with no writer") << "fifo"
                                             << "It is not a regular file";
        QTest::newRow("/dev/zero") << "zero"
                                   << "It is not a regular file";
        QTest::newRow("folder") << "folder"
                                << "Is a directory";
        QTest::newRow("above 256 MB") << "large"
                                      << "It is larger than 256 MB";
    }
    void readRefusesWhatIsNotARegularFile() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path;
        if (kind == "fifo") {
            path = Path("pipe.txt");
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == "zero") {
            path = "/dev/zero";
        } else if (kind == "folder") {
            path = Path("folder.txt");
            QVERIFY(QDir().mkdir(path));
        } else {
            path = Path("large.txt");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit is the smallest size that must be refused.
            QVERIFY(file.resize(app::kMaxFileBytes + 1));  // sparse: costs no disk
        }
        // Guards the rest of the slot. QVERIFY2 returns early on failure, and the destructor still
        // stops the thread then.
        const Watchdog watchdog("a file that is not regular or too large");
        const QString error = ErrorOfReading(path);
        QVERIFY2(error.startsWith("Cannot open file \"" + path + "\". "), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void cutUtf8IsStillUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QByteArray russian = QString::fromUtf8("Привет, мир").toUtf8();  // 2-byte letters
        // The last letter is D1 80. Without its final byte a lone D1 is left, which must become
        // one U+FFFD and not switch the whole text to a code page.
        QTest::newRow("cut 2-byte letter") << russian.chopped(1) << QString::fromUtf8("Привет, ми\uFFFD");
        QTest::newRow("whole") << russian << QString::fromUtf8("Привет, мир");
        const QByteArray euro = QString::fromUtf8("цена 5 €").toUtf8();  // € is 3 bytes
        // The sign is E2 82 AC. Whether E2 82 or E2 alone remains, the result is a single U+FFFD,
        // not one per byte.
        QTest::newRow("cut 3-byte sign, 2 left") << euro.chopped(1) << QString::fromUtf8("цена 5 \uFFFD");
        QTest::newRow("cut 3-byte sign, 1 left") << euro.chopped(2) << QString::fromUtf8("цена 5 \uFFFD");
        const QByteArray emoji = QString::fromUtf8("книга 📖").toUtf8();  // 4 bytes
        QTest::newRow("cut 4-byte sign") << emoji.chopped(1) << QString::fromUtf8("книга \uFFFD");
        // An 8-bit code page stays one, cut or not.
        QTest::newRow("cp1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << QString::fromUtf8("Привет");
        QTest::newRow("ascii and one cp1251 word")
            << QByteArray("abc \xcf\xf0\xe8\xe2\xe5\xf2") << QString::fromUtf8("abc Привет");
        // D0 BC is a valid pair, but E8 F0 breaks UTF-8 before the end, so the cut D0 at the end
        // does not count as a mere cut. All bytes are read as windows-1251, and D0 BC gives two
        // letters.
        QTest::newRow("invalid in the middle") << QByteArray("\xd0\xbc\xe8\xf0 \xd0") << QString::fromUtf8("Рјир Р");
    }
    void cutUtf8IsStillUtf8() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(app::DecodePlainText(bytes), text);
    }

    // The rows mix valid UTF-8 with byte runs that UTF-8 forbids, since a Unix file name may hold
    // either.
    void fileNamesKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf-8") << QByteArray("книга.txt");
        QTest::newRow("latin-1 e acute") << QByteArray("caf\xe9.txt");
        QTest::newRow("windows-1251") << QByteArray("\xea\xed\xe8\xe3\xe0.txt");
        // The literal is split because b is a hex digit and would otherwise be taken into the \xaf
        // escape.
        QTest::newRow("overlong slash") << QByteArray(
            "a\xc0\xaf"
            "b");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80.txt");
        QTest::newRow("cut sequence") << QByteArray("x\xe2\x82");
        QTest::newRow("4-byte sign") << QByteArray("\xf0\x9f\x93\x96.txt");
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfname");
        QTest::newRow("byte order mark and a bad byte") << QByteArray("\xef\xbb\xbf\xd0\xba\xd0");
    }
    void fileNamesKeepTheirBytes() {
        QFETCH(QByteArray, bytes);
        const QString name = app::DecodeFileName(bytes);
        // Decoding must lose nothing: encoding the name again gives back the same bytes, even
        // invalid ones.
        QCOMPARE(app::EncodeFileName(name), bytes);
        // Valid UTF-8 reads as UTF-8, a byte order mark included.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString plain = utf8(bytes);
        // With Stateless a sequence cut at the end counts as an error instead of being held for a
        // next call, so such rows skip this comparison.
        if (!utf8.hasError()) QCOMPARE(name, plain);
    }

    // A load is one step, not one undo entry per run of text; the undo
    // history per run is also what made long paragraphs slow to read.
    void rtfLoadLeavesNoUndoHistory_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<int>("characters");
        QByteArray groups = "{\\rtf1 ";
        // Each round adds two characters, x and y, since the space after \b only ends the control
        // word: 2000 rounds make 4000.
        for (int i = 0; i < 2000; ++i) groups += "{\\b x}y";
        QTest::newRow("2000 groups in one paragraph") << groups + "}" << 4000;
        // Three letters and two paragraph breaks make 5.
        QTest::newRow("paragraphs") << QByteArray("{\\rtf1 a\\par b\\par c}") << 5;
    }
    void rtfLoadLeavesNoUndoHistory() {
        QFETCH(QByteArray, rtf);
        QFETCH(int, characters);
        QTextDocument document;
        document.setPlainText("earlier text");
        app::ReadRtf(rtf, document);
        // characterCount() includes the final paragraph separator, hence the minus one. Text left
        // over from before the load would also break this count.
        QCOMPARE(document.characterCount() - 1, characters);
        QVERIFY(!document.isUndoAvailable());
        // Undo has to work for later edits, so a load may not leave it switched off.
        QVERIFY(document.isUndoRedoEnabled());
    }

    void documentWithANonUtf8NameOpens() {
        // One name mixes a Latin-1 byte with windows-1251 bytes, so it is not valid UTF-8. The
        // POSIX calls below take these bytes as they are.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9 \xea\xed\xe8\xe3\xe0.txt";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        const QByteArray text = QString::fromUtf8("Текст из файла").toUtf8();
        QVERIFY(::write(fd, text.constData(), size_t(text.size())) == text.size());
        ::close(fd);
        char* argv[] = {const_cast<char*>("pagelux"), const_cast<char*>(raw.constData())};
        const QStringList arguments = app::DecodeArguments(2, argv);
        // The program name in argv[0] is left out of the result.
        QCOMPARE(arguments.size(), 1);
        QTextDocument document;
        app::LoadDocument(document, arguments.front());
        ::unlink(raw.constData());  // QDir cannot name it to remove it
        // Compared after the unlink, because a failing QCOMPARE returns at once and would leave
        // the file behind.
        QCOMPARE(document.toPlainText(), QString::fromUtf8("Текст из файла"));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(InputTests)
#include "test_input.moc"
