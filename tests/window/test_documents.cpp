// Open, save, the RTF reader and writer, and the formatting commands.
#include "Documents.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TextDecoding.h"
#include "WindowFixture.h"

#include <QTextBlock>
#include <QTextDocument>

class DocumentTests : public QObject {
    Q_OBJECT
    WindowFixture f;

private slots:
    void init() {
        f.errors.clear();
        f.Create();
    }
    void cleanup() { f.Destroy(); }

    void plainTextDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8") << QByteArray("a\xC3\xA9\nb") << QString::fromUtf8("aé\nb");
        QTest::newRow("utf-8 bom, crlf") << QByteArray("\xEF\xBB\xBFx\r\ny\r\n") << QString("x\ny\n");
        QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFEh\x00i\x00\r\x00", 8) << QString("hi\n");
        QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\x04\x10", 4) << QString::fromUtf8("А");
        QTest::newRow("windows-1251, cr") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\rx") << QString::fromUtf8("Привет\nx");
    }
    void plainTextDecoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(app::DecodePlainText(bytes), text);
    }
};

QTEST_MAIN(DocumentTests)
#include "test_documents.moc"
