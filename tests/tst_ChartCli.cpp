// quillmark chart: the line chart written as SVG or PNG, drawn by the desktop chart's code, the
// period and kinds chosen, wrong usage refused, files that cannot be written left alone, and the
// real program drawing with no display.
#include "TestCliUtils.h"
#include "TestFolderUtils.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The texts of an SVG file's text elements; an empty list with AOk false when it does not parse.
QStringList SvgTexts(const QString &AFileName, bool &AOk)
{
    QFile F(AFileName);
    AOk = F.open(QIODevice::ReadOnly);
    QStringList Texts;
    QXmlStreamReader Xml(&F);
    while (AOk && !Xml.atEnd())
        if (Xml.readNext() == QXmlStreamReader::StartElement && Xml.name() == u"text")
            Texts << Xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    AOk = AOk && !Xml.hasError();
    return Texts;
}

QByteArray ReadAll(const QString &AFileName)
{
    QFile F(AFileName);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

class TestChartCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QString FData; // one project "Demo" with the versions v1, v2 and v3, counted today

    TRun Run(const QStringList &AArguments)
    {
        return RunCli(QStringList{QStringLiteral("--data-folder"), FData} + AArguments, FTemp.path());
    }

    QString OutFile(const QString &AName) { return FTemp.filePath(QStringLiteral("out/") + AName); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        QVERIFY(QDir().mkpath(FTemp.filePath(u"out"_s)));
        FData = FTemp.filePath(u"data"_s);
        const QString Dir = FTemp.filePath(u"src"_s);
        WriteTestFile(Dir + u"/a.py"_s, "x = 1\n");
        QVERIFY(Ok(Run({u"project"_s, u"new"_s, u"Demo"_s, Dir})));
        QVERIFY(Ok(Run({u"recount"_s, u"--name"_s, u"v1"_s})));
        WriteTestFile(Dir + u"/b.py"_s, "# note\n\ny = 2\n");
        QVERIFY(Ok(Run({u"recount"_s, u"--name"_s, u"v2"_s})));
        WriteTestFile(Dir + u"/c.py"_s, "z = 3  # TODO: more\n");
        QVERIFY(Ok(Run({u"recount"_s, u"--name"_s, u"v3"_s})));
    }

    void svgFile_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<QSize>("Size");
        QTest::addColumn<QStringList>("Series"); // the legend's entries
        QTest::addColumn<QStringList>("Versions");
        const QString Today = QDate::currentDate().toString(Qt::ISODate);
        const QString Tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        const QString Yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        const QStringList All{u"v1"_s, u"v2"_s, u"v3"_s};
        QTest::newRow("defaults") << QStringList() << QSize(900, 500) << QStringList{u"Nominal Lines"_s} << All;
        // Kinds in any order and letter case are drawn in the desktop list's order.
        QTest::newRow("kinds") << QStringList{u"--type"_s, u"Blank,todo"_s, u"--type=SOURCE"_s} << QSize(900, 500)
                               << QStringList{u"Source Lines"_s, u"TODO Lines"_s, u"Blank Lines"_s} << All;
        QTest::newRow("size, today only")
            << QStringList{u"--size"_s, u"640x360"_s, u"--since"_s, Today, u"--until"_s, Today} << QSize(640, 360)
            << QStringList{u"Nominal Lines"_s} << All;
        QTest::newRow("from tomorrow") << QStringList{u"--since"_s, Tomorrow} << QSize(900, 500)
                                       << QStringList{u"Nominal Lines"_s} << QStringList();
        QTest::newRow("until yesterday") << QStringList{u"--until"_s, Yesterday} << QSize(900, 500)
                                         << QStringList{u"Nominal Lines"_s} << QStringList();
    }

    void svgFile()
    {
        QFETCH(QStringList, Args);
        QFETCH(QSize, Size);
        QFETCH(QStringList, Series);
        QFETCH(QStringList, Versions);
        QTemporaryDir Out(FTemp.filePath(u"run-XXXXXX"_s));
        const QString FileName = Out.filePath(u"chart.SVG"_s); // letter case ignored
        const TRun R = Run(QStringList{u"chart"_s, u"--output"_s, FileName} + Args);
        QVERIFY(Ok(R));
        QCOMPARE(QString::fromUtf8(R.Out),
                 u"Chart of %1 version(s) written to \"%2\".\n"_s.arg(Versions.size()).arg(FileName));

        QSvgRenderer Svg(FileName);
        QVERIFY(Svg.isValid());
        QCOMPARE(Svg.viewBox().size(), Size);
        bool Parsed = false;
        const QStringList Texts = SvgTexts(FileName, Parsed);
        QVERIFY(Parsed);
        QVERIFY(Texts.contains(u"Version Change Line Chart"_s));
        // The legend names the chosen kinds alone; the axis names the period's versions.
        for (const char *Kind :
             {"Nominal Lines", "Source Lines", "Comment Lines", "TODO Lines", "Blank Lines", "Mixed Lines"})
            QCOMPARE(Texts.contains(QString::fromLatin1(Kind)), Series.contains(QString::fromLatin1(Kind)));
        QStringList Names;
        for (const QString &Text : Texts)
            if (QRegularExpression(u"^v\\d$"_s).match(Text).hasMatch())
                Names << Text;
        QCOMPARE(Names, Versions);
    }

    void pngFile()
    {
        const QString FileName = OutFile(u"chart.png"_s);
        const TRun R = Run({u"chart"_s, u"--output"_s, FileName, u"--size"_s, u"300X200"_s});
        QVERIFY(Ok(R));
        QImage Image;
        QVERIFY(Image.load(FileName, "PNG"));
        QCOMPARE(Image.size(), QSize(300, 200));
        // The charts' gradient, its start colour at the top.
        const QColor Top = Image.pixelColor(2, 2);
        QVERIFY2(qAbs(Top.red() - 129) < 6 && qAbs(Top.green() - 169) < 6 && qAbs(Top.blue() - 226) < 6,
                 qPrintable(Top.name()));
    }

    void wrongUsage_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<QString>("Message"); // a part of the error message
        const QString Png = OutFile(u"wrong.png"_s);
        QTest::newRow("other extension") << QStringList{u"--output"_s, OutFile(u"wrong.pdf"_s)} << u"wrong.pdf"_s;
        QTest::newRow("no extension") << QStringList{u"--output"_s, OutFile(u"wrong"_s)} << u".svg or .png"_s;
        QTest::newRow("no output") << QStringList{u"--type"_s, u"source"_s} << u"--output"_s;
        QTest::newRow("unknown kind") << QStringList{u"--output"_s, Png, u"--type"_s, u"source,lines"_s}
                                      << u"\"lines\""_s;
        QTest::newRow("empty kind") << QStringList{u"--output"_s, Png, u"--type"_s, u"source,"_s} << u"--type"_s;
        QTest::newRow("size without height") << QStringList{u"--output"_s, Png, u"--size"_s, u"800"_s} << u"800"_s;
        QTest::newRow("size too small") << QStringList{u"--output"_s, Png, u"--size"_s, u"99x400"_s} << u"99x400"_s;
        QTest::newRow("size too large") << QStringList{u"--output"_s, Png, u"--size"_s, u"800x10001"_s} << u"--size"_s;
        QTest::newRow("no such day") << QStringList{u"--output"_s, Png, u"--since"_s, u"2024-02-30"_s} << u"--since"_s;
        QTest::newRow("no date") << QStringList{u"--output"_s, Png, u"--until"_s, u"yesterday"_s} << u"--until"_s;
        QTest::newRow("an argument") << QStringList{u"--output"_s, Png, u"v1"_s} << u"usage"_s;
    }

    void wrongUsage()
    {
        QFETCH(QStringList, Args);
        QFETCH(QString, Message);
        const TRun R = Run(QStringList{u"chart"_s} + Args);
        QCOMPARE(R.ExitCode, 2);
        QVERIFY2(QString::fromUtf8(R.Err).contains(Message), R.Err.constData());
        QVERIFY(R.Out.isEmpty());
        QCOMPARE(QDir(FTemp.filePath(u"out"_s)).entryList({u"wrong*"_s}), QStringList());
    }

    // A file that cannot be written fails the command and leaves what was there as it was.
    void unwritable_data()
    {
        QTest::addColumn<QString>("Case");
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("a folder in the way") << "folder";
        QTest::newRow("read-only file") << "read-only";
    }

    void unwritable()
    {
        QFETCH(QString, Case);
        QTemporaryDir Out(FTemp.filePath(u"run-XXXXXX"_s));
        QString FileName = Out.filePath(u"chart.png"_s);
        QString Kept; // a file that must stay as it was
        if (Case == u"missing folder") {
            FileName = Out.filePath(u"nosuch/chart.png"_s);
        } else if (Case == u"folder") {
            Kept = FileName + u"/inside.txt"_s;
            WriteTestFile(Kept, "kept");
        } else {
            Kept = FileName;
            WriteTestFile(Kept, "kept");
            QVERIFY(QFile::setPermissions(Kept, QFile::ReadOwner));
            if (::access(QFile::encodeName(Kept).constData(), W_OK) == 0)
                QSKIP("this user may write read-only files");
        }
        const TRun R = Run({u"chart"_s, u"--output"_s, FileName});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(QString::fromUtf8(R.Err).contains(u"Cannot write the chart to \"%1\""_s.arg(FileName)),
                 R.Err.constData());
        if (!Kept.isEmpty())
            QCOMPARE(ReadAll(Kept), QByteArray("kept"));
        // No half-written picture or temporary file beside it.
        QStringList Left = QDir(Out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(Left, Case == u"missing folder" ? QStringList() : QStringList{u"chart.png"_s});
    }

    // The real program makes its own offscreen platform when none is named and there is no display.
    void drawsWithoutDisplay()
    {
        const QString FileName = OutFile(u"process.png"_s);
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        for (const QString &Name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
            Env.remove(Name);
        Env.insert(u"XDG_DATA_HOME"_s, FTemp.filePath(u"xdg"_s));
        P.setProcessEnvironment(Env);
        P.start(QStringLiteral(QMK_QUILLMARK),
                {u"--data-folder"_s, FData, u"chart"_s, u"--output"_s, FileName, u"--size"_s, u"400x300"_s});
        QVERIFY(P.waitForFinished(60000));
        QCOMPARE(P.exitStatus(), QProcess::NormalExit);
        QVERIFY2(P.exitCode() == 0, P.readAllStandardError().constData());
        QCOMPARE(QImage(FileName).size(), QSize(400, 300));
    }
};

QTEST_MAIN(TestChartCli)
#include "tst_ChartCli.moc"
