// quillmark files, compare, versions and increments with --output: the report written as an HTML
// page or a text table with the desktop grids' captions, rows, formats and footers; the refused
// extensions and the files that cannot be written.
#include "CliTestUtils.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TTable = QList<QStringList>;

// A cell that must hold a date and time.
const QString CAnyTime = QStringLiteral("<time>");
const QRegularExpression CDateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

QString ReadText(const QString &AFileName)
{
    QFile F(AFileName);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

QString Unescape(QString AText)
{
    return AText.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

// Captions first, then every row of the page's table, footer last.
TTable HtmlTable(const QString &AText)
{
    TTable Table;
    static const QRegularExpression CRow(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression CCell(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
    for (const auto &Row : CRow.globalMatch(AText)) {
        QStringList Cells;
        for (const auto &Cell : CCell.globalMatch(Row.captured(1)))
            Cells << Unescape(Cell.captured(1));
        Table << Cells;
    }
    return Table;
}

// The text table cut at its columns: every caption starts its column, columns are two blanks apart.
TTable TextTable(const QString &AText, const QStringList &ACaptions)
{
    const QStringList Lines = AText.split(u'\n', Qt::SkipEmptyParts);
    if (Lines.isEmpty())
        return {};
    QList<qsizetype> Starts;
    qsizetype From = 0;
    for (const QString &Caption : ACaptions) {
        const qsizetype At = Lines[0].indexOf(Caption, From);
        if (At < 0)
            return {};
        Starts << At;
        From = At + Caption.size() + 2;
    }
    TTable Table;
    for (const QString &Line : Lines) {
        QStringList Cells;
        for (qsizetype I = 0; I < Starts.size(); ++I) {
            const qsizetype End = I + 1 < Starts.size() ? Starts[I + 1] : Line.size();
            Cells << Line.mid(Starts[I], End - Starts[I]).trimmed();
        }
        Table << Cells;
    }
    return Table;
}

bool SameTable(const TTable &AActual, const TTable &AExpected)
{
    if (AActual.size() != AExpected.size()) {
        qWarning("%lld rows instead of %lld", qint64(AActual.size()), qint64(AExpected.size()));
        return false;
    }
    for (qsizetype R = 0; R < AActual.size(); ++R) {
        bool Same = AActual[R].size() == AExpected[R].size();
        for (qsizetype C = 0; Same && C < AActual[R].size(); ++C)
            Same = AExpected[R][C] == CAnyTime ? CDateTime.match(AActual[R][C]).hasMatch()
                                               : AActual[R][C] == AExpected[R][C];
        if (!Same) {
            qWarning("row %lld: [%s] instead of [%s]", qint64(R), qPrintable(AActual[R].join(" | ")),
                     qPrintable(AExpected[R].join(" | ")));
            return false;
        }
    }
    return true;
}

} // namespace

class TestCliOutput : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QString FData; // one project "Demo": v1 with a.py, v2 with b.py (1,234 lines) added

    TRun Run(const QStringList &AArguments)
    {
        return RunProgram(QStringLiteral(QMK_QUILLMARK),
                          QStringList{QStringLiteral("--data-folder"), FData} + AArguments, FTemp.path(), FTemp.path());
    }

    static void Write(const QString &AFileName, const QByteArray &AContent)
    {
        QVERIFY(QDir().mkpath(QFileInfo(AFileName).path()));
        QFile F(AFileName);
        QVERIFY(F.open(QIODevice::WriteOnly));
        QCOMPARE(F.write(AContent), AContent.size());
    }

    QString OutFile(const QString &AName) { return FTemp.filePath(QStringLiteral("out/") + AName); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        QVERIFY(QDir().mkpath(FTemp.filePath("out")));
        FData = FTemp.filePath("data");
        const QString Dir = FTemp.filePath("src");
        Write(Dir + "/a.py", "x = 1\n# c\n");
        QVERIFY(Ok(Run({"project", "new", "Demo", Dir})));
        QVERIFY(Ok(Run({"recount", "--name", "v1", "--comment", "first <one>"})));
        Write(Dir + "/b.py", QByteArray("y = 2\n").repeated(1234));
        QVERIFY(Ok(Run({"recount", "--name", "v2", "--comment", "second"})));
    }

    void reports_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<TTable>("Expected"); // captions, rows, footer

        const QStringList FileCaptions{
            "File Name",       "Source Type",       "Nominal Lines",  "Source Code Lines", "Source Code Lines (%)",
            "Comment Lines",   "Comment Lines (%)", "#TODO: Lines",   "#TODO: Lines (%)",  "Blank Lines",
            "Blank Lines (%)", "Mixed Lines",       "Mixed Lines (%)"};
        // The footer ratios come from the version's totals: 1,235 and 1 of 1,236 lines.
        const TTable Files{
            FileCaptions,
            {"/a.py", "Python", "2", "1", "50.00%", "1", "50.00%", "0", "0.00%", "0", "0.00%", "0", "0.00%"},
            {"/b.py", "Python", "1,234", "1,234", "100.00%", "0", "0.00%", "0", "0.00%", "0", "0.00%", "0", "0.00%"},
            {"2 files", "", "1,236", "1,235", "99.92%", "1", "0.08%", "0", "0.00%", "0", "0.00%", "0", "0.00%"}};

        const QStringList CompareCaptions{"File Name",      "Nominal Lines", "Nominal Compare", "Source Code Lines",
                                          "Source Compare", "Comment Lines", "Comment Compare", "TODO Lines",
                                          "TODO Compare",   "Blank Lines",   "Blank Compare",   "Mixed Lines",
                                          "Mixed Compare",  "Modified"};
        const TTable Compare{
            CompareCaptions,
            {"/a.py", "2", "+0", "1", "+0", "1", "+0", "0", "+0", "0", "+0", "0", "+0", "No"},
            {"/b.py", "1,234", "+1,234", "1,234", "+1,234", "0", "+0", "0", "+0", "0", "+0", "0", "+0", "Yes"},
            {"2 files", "", "+1,234", "", "+1,234", "", "+0", "", "+0", "", "+0", "", "+0", ""}};
        // Against a newer version: the file only the other one has counts 0 and negative changes.
        const TTable Backwards{
            CompareCaptions,
            {"/a.py", "2", "+0", "1", "+0", "1", "+0", "0", "+0", "0", "+0", "0", "+0", "No"},
            {"/b.py", "0", "-1,234", "0", "-1,234", "0", "+0", "0", "+0", "0", "+0", "0", "+0", "Yes"},
            {"2 files", "", "-1,234", "", "-1,234", "", "+0", "", "+0", "", "+0", "", "+0", ""}};

        const TTable Versions{{"Time", "Version", "Comments"},
                              {CAnyTime, "v2", "second"},
                              {CAnyTime, "v1", "first <one>"},
                              {"2 Version(s)", "", ""}};
        const TTable OneVersion{
            {"Time", "Version", "Comments"}, {CAnyTime, "v1", "first <one>"}, {"1 Version(s)", "", ""}};

        const TTable Increments{{"Version", "Nominal Lines", "Source Lines", "Comment Lines", "#TODO: Lines",
                                 "Blank Lines", "Mixed Lines", "File Number", "Count Time", "Comments"},
                                {"v1", "+0", "+0", "+0", "+0", "+0", "+0", "+0", CAnyTime, "first <one>"},
                                {"v2", "+1234", "+1234", "+0", "+0", "+0", "+0", "+1", CAnyTime, "second"},
                                {"2 Version(s)", "", "", "", "", "", "", "", "", ""}};

        for (const QString Ext : {".html", ".txt"}) {
            QTest::addRow("files%s", qPrintable(Ext)) << QStringList{"files", "--output", "files" + Ext} << Files;
            QTest::addRow("compare%s", qPrintable(Ext)) << QStringList{"compare", "--output=compare" + Ext} << Compare;
            QTest::addRow("compare backwards%s", qPrintable(Ext))
                << QStringList{"compare", "v1", "v2", "--output", "back" + Ext} << Backwards;
            QTest::addRow("versions%s", qPrintable(Ext))
                << QStringList{"versions", "--output", "versions" + Ext} << Versions;
            QTest::addRow("versions filtered%s", qPrintable(Ext))
                << QStringList{"versions", "--comment", "first", "--output", "one" + Ext} << OneVersion;
            QTest::addRow("increments%s", qPrintable(Ext))
                << QStringList{"increments", "--output", "increments" + Ext} << Increments;
        }
        // The extension's letter case does not matter.
        QTest::newRow("upper-case .TXT") << QStringList{"compare", "--output", "upper.TXT"} << Compare;
        QTest::newRow("mixed-case .Html") << QStringList{"files", "--output", "mixed.Html"} << Files;
    }

    void reports()
    {
        QFETCH(QStringList, Args);
        QFETCH(TTable, Expected);
        QTemporaryDir Out(FTemp.filePath("run-XXXXXX"));
        // A relative name is taken from the working folder.
        const int Option = int(Args.indexOf(QRegularExpression("--output(=.*)?")));
        QString FileName = Args[Option].startsWith("--output=") ? Args[Option].mid(9) : Args[Option + 1];
        const QString Relative = QDir(FTemp.path()).relativeFilePath(Out.filePath(FileName));
        if (Args[Option].startsWith("--output="))
            Args[Option] = "--output=" + Relative;
        else
            Args[Option + 1] = Relative;

        const TRun R = Run(Args);
        QVERIFY(Ok(R));
        QVERIFY2(R.Out.contains(Relative.toUtf8()), R.Out.constData());
        const QString Text = ReadText(Out.filePath(FileName));
        QVERIFY(!Text.isEmpty());
        const bool Html = FileName.endsWith(".html", Qt::CaseInsensitive);
        QCOMPARE(Html, Text.startsWith("<!DOCTYPE html>"));
        QVERIFY(SameTable(Html ? HtmlTable(Text) : TextTable(Text, Expected[0]), Expected));
    }

    void excelWorkbook()
    {
        const QString FileName = OutFile("compare.xls");
        const TRun R = Run({"compare", "--output", FileName});
        QVERIFY(Ok(R));
        QVERIFY(QFileInfo(FileName).size() > 0);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<QString>("Target"); // the file that must not appear
        QTest::addColumn<int>("ExitCode");
        QTest::addColumn<QString>("Message"); // a part of the error message
        const QString Pdf = OutFile("r.pdf"), Bare = OutFile("report"), Bak = OutFile("r.html.bak");
        QTest::newRow("other extension") << QStringList{"files", "--output", Pdf} << Pdf << 2 << Pdf;
        QTest::newRow("no extension") << QStringList{"compare", "--output", Bare} << Bare << 2 << Bare;
        QTest::newRow("extension not last") << QStringList{"versions", "--output", Bak} << Bak << 2 << Bak;
        QTest::newRow("dot in the folder only") << QStringList{"increments", "--output", OutFile("d.txt/r")}
                                                << OutFile("d.txt/r") << 2 << OutFile("d.txt/r");
        QTest::newRow("with --json") << QStringList{"files", "--json", "--output", OutFile("j.txt")} << OutFile("j.txt")
                                     << 2 << "--json";
        QTest::newRow("empty name") << QStringList{"compare", "--output="} << QString() << 2 << "--output";
        // The report itself fails: nothing is written.
        QTest::newRow("unknown version") << QStringList{"files", "nosuch", "--output", OutFile("n.txt")}
                                         << OutFile("n.txt") << 1 << "nosuch";
    }

    void refused()
    {
        QFETCH(QStringList, Args);
        QFETCH(QString, Target);
        QFETCH(int, ExitCode);
        QFETCH(QString, Message);
        const TRun R = Run(Args);
        QCOMPARE(R.ExitCode, ExitCode);
        QVERIFY2(QString::fromUtf8(R.Err).contains(Message), R.Err.constData());
        QVERIFY(R.Out.isEmpty());
        if (!Target.isEmpty())
            QVERIFY(!QFileInfo::exists(Target));
    }

    void unwritableTarget()
    {
        // Below a plain file no file can be made, whoever runs the test.
        const QString Plain = OutFile("plain");
        Write(Plain, "keep");
        for (const char *Ext : {".html", ".txt"}) {
            const QString FileName = Plain + "/r" + Ext;
            const TRun R = Run({"compare", "--output", FileName});
            QCOMPARE(R.ExitCode, 1);
            QVERIFY2(QString::fromUtf8(R.Err).contains("\"" + FileName + "\""), R.Err.constData());
        }
        // An existing folder of the target's name is left alone.
        const QString Folder = OutFile("taken.txt");
        QVERIFY(QDir().mkpath(Folder));
        const TRun R = Run({"versions", "--output", Folder});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(QString::fromUtf8(R.Err).contains(Folder), R.Err.constData());
        QVERIFY(QFileInfo(Folder).isDir());
        QCOMPARE(ReadText(Plain), QString("keep"));
    }

    void helpNamesTheOption()
    {
        const TRun R = Run({"--help"});
        QVERIFY(Ok(R));
        for (const char *Command : {"versions", "files", "compare", "increments"}) {
            const QRegularExpression Line(QStringLiteral("\\n  %1 [^\\n]*--output FILE").arg(Command));
            QVERIFY2(Line.match(QString::fromUtf8(R.Out)).hasMatch(), Command);
        }
    }
};

QTEST_MAIN(TestCliOutput)
#include "tst_CliOutput.moc"
