// Replays every file of a fuzz target's corpus through the target's own
// entry point: each input once found by fuzzing (a crash among them) stays a
// test of the ordinary build. The corpus folder is compiled in.

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

class TestFuzzReplay : public QObject {
    Q_OBJECT

private slots:
    void corpusFile_data();
    void corpusFile();
};

void TestFuzzReplay::corpusFile_data()
{
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(VENDREL_FUZZ_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    QVERIFY2(!names.isEmpty(), qPrintable(corpus.path()));
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

void TestFuzzReplay::corpusFile()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A copy of exactly the file's size, so that a read past its end shows
    // under the address sanitizer as it does under the fuzzer.
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    QCOMPARE(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "FuzzReplay.moc"
