// quillmark files, compare, versions and increments with --output: the report written as an HTML
// page or a text table with the desktop grids' captions, rows, formats and footers; the refused
// extensions and the files that cannot be written. Without --output: the same tables printed.
#include "TestCliUtils.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using TTable = QList<QStringList>;

// A cell that must hold a date and time.
const QString CAnyTime = QStringLiteral("<time>");
// Anchored at both ends, so "2024-01-05 10:20:30" passes and the same text with anything before it
// or after it does not. Only the digit layout is checked, not whether the date exists.
const QRegularExpression CDateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

// A file that cannot be opened gives an empty string, just as an empty file does. The callers
// therefore check for content, never for an open error.
QString ReadText(const QString &AFileName)
{
    QFile F(AFileName);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

// The ampersand entity has to be decoded last. Decoded first, an escaped "&amp;lt;" would turn
// into "&lt;" and then into "<", although the cell's text was "&lt;". Other entities stay as they
// are and show up as a difference in SameTable.
QString Unescape(QString AText)
{
    return AText.replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&amp;"_s, u"&"_s);
}

// Captions first, then every row of the page's table, footer last.
TTable HtmlTable(const QString &AText)
{
    TTable Table;
    // The lazy group ends a row at the first closing tag, and the dot option lets a row span
    // several lines.
    static const QRegularExpression CRow(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // This pattern has no dot option: a cell whose text holds a line break is not matched and
    // leaves its row one cell short, which SameTable reports. It is applied only to the inside of
    // a row, because it would also match a thead tag.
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
    // Skipping empty parts drops the final line break, which would otherwise count as one more
    // row. It also hides blank lines inside the table.
    const QStringList Lines = AText.split(u'\n', Qt::SkipEmptyParts);
    if (Lines.isEmpty())
        return {};
    QList<qsizetype> Starts;
    qsizetype From = 0;
    for (const QString &Caption : ACaptions) {
        // The search goes on behind the previous caption, so the captions must stand in the
        // expected order. "File Name" found at 0 has 9 characters, so the next search starts at 0
        // + 9 + 2 = 11. A missing caption returns an empty table, which SameTable reports as 0
        // rows. An unexpected caption between two others lands in the cell before it and fails the
        // comparison there.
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
            // A cell runs up to the start of the next column, the last one to the end of the line.
            // With starts 0 and 11 the first cell is mid(0, 11), and trimming removes the gap and
            // the padding on either side, so left and right alignment read alike. On a line that
            // ends before a column starts, mid gives an empty string, so a short footer line still
            // yields all its cells.
            const qsizetype End = I + 1 < Starts.size() ? Starts[I + 1] : Line.size();
            Cells << Line.mid(Starts[I], End - Starts[I]).trimmed();
        }
        Table << Cells;
    }
    return Table;
}

// The two arguments are not interchangeable: the time placeholder is recognised only in AExpected.
// The comparison stops at the first difference and prints it as a warning, so the log shows the
// row and not just a failed check.
bool SameTable(const TTable &AActual, const TTable &AExpected)
{
    if (AActual.size() != AExpected.size()) {
        // The casts make the arguments fit %lld on platforms where qsizetype is not a long long.
        qWarning("%lld rows instead of %lld", qint64(AActual.size()), qint64(AExpected.size()));
        return false;
    }
    for (qsizetype R = 0; R < AActual.size(); ++R) {
        // Starting from the size check keeps the loop from running on rows of unequal length, so
        // AExpected[R][C] is never read past its end.
        bool Same = AActual[R].size() == AExpected[R].size();
        for (qsizetype C = 0; Same && C < AActual[R].size(); ++C)
            Same = AExpected[R][C] == CAnyTime ? CDateTime.match(AActual[R][C]).hasMatch()
                                               : AActual[R][C] == AExpected[R][C];
        if (!Same) {
            qWarning("row %lld: [%s] instead of [%s]", qint64(R), qPrintable(AActual[R].join(u" | "_s)),
                     qPrintable(AExpected[R].join(u" | "_s)));
            return false;
        }
    }
    return true;
}

// The fixture's reports as the desktop grids show them: captions, rows, footer.
struct TReports
{
    // Row 0 of each table holds the captions, and the tests pass it to TextTable to find the
    // columns. Versions lists the newest version first, Increments the oldest.
    TTable Files, Compare, Backwards, Versions, OneVersion, Increments;
};

// All numbers follow from the two files that initTestCase writes, so the fixture and these tables
// must change together. The footer of Files divides totals: 1,235 / 1,236 gives 99.92%, whereas
// averaging the rows' 50.00% and 100.00% would give 75.00%.
TReports Reports()
{
    TReports R;
    const QStringList FileCaptions{u"File Name"_s,         u"Source Type"_s,           u"Nominal Lines"_s,
                                   u"Source Code Lines"_s, u"Source Code Lines (%)"_s, u"Comment Lines"_s,
                                   u"Comment Lines (%)"_s, u"#TODO: Lines"_s,          u"#TODO: Lines (%)"_s,
                                   u"Blank Lines"_s,       u"Blank Lines (%)"_s,       u"Mixed Lines"_s,
                                   u"Mixed Lines (%)"_s};
    // The footer ratios come from the version's totals: 1,235 and 1 of 1,236 lines.
    R.Files = TTable{FileCaptions,
                     {u"/a.py"_s, u"Python"_s, u"2"_s, u"1"_s, u"50.00%"_s, u"1"_s, u"50.00%"_s, u"0"_s, u"0.00%"_s,
                      u"0"_s, u"0.00%"_s, u"0"_s, u"0.00%"_s},
                     {u"/b.py"_s, u"Python"_s, u"1,234"_s, u"1,234"_s, u"100.00%"_s, u"0"_s, u"0.00%"_s, u"0"_s,
                      u"0.00%"_s, u"0"_s, u"0.00%"_s, u"0"_s, u"0.00%"_s},
                     {u"2 files"_s, u""_s, u"1,236"_s, u"1,235"_s, u"99.92%"_s, u"1"_s, u"0.08%"_s, u"0"_s, u"0.00%"_s,
                      u"0"_s, u"0.00%"_s, u"0"_s, u"0.00%"_s}};

    const QStringList CompareCaptions{
        u"File Name"_s,     u"Nominal Lines"_s,   u"Nominal Compare"_s, u"Source Code Lines"_s, u"Source Compare"_s,
        u"Comment Lines"_s, u"Comment Compare"_s, u"TODO Lines"_s,      u"TODO Compare"_s,      u"Blank Lines"_s,
        u"Blank Compare"_s, u"Mixed Lines"_s,     u"Mixed Compare"_s,   u"Modified"_s};
    // v2 compared with v1: /b.py exists only in v2, so its whole count is the change, 1,234 and
    // +1,234. The footer sums the changes and leaves the count columns and Modified blank; its "2
    // files" includes the unchanged one.
    R.Compare = TTable{CompareCaptions,
                       {u"/a.py"_s, u"2"_s, u"+0"_s, u"1"_s, u"+0"_s, u"1"_s, u"+0"_s, u"0"_s, u"+0"_s, u"0"_s, u"+0"_s,
                        u"0"_s, u"+0"_s, u"No"_s},
                       {u"/b.py"_s, u"1,234"_s, u"+1,234"_s, u"1,234"_s, u"+1,234"_s, u"0"_s, u"+0"_s, u"0"_s, u"+0"_s,
                        u"0"_s, u"+0"_s, u"0"_s, u"+0"_s, u"Yes"_s},
                       {u"2 files"_s, u""_s, u"+1,234"_s, u""_s, u"+1,234"_s, u""_s, u"+0"_s, u""_s, u"+0"_s, u""_s,
                        u"+0"_s, u""_s, u"+0"_s, u""_s}};
    // Against a newer version: the file only the other one has counts 0 and negative changes.
    R.Backwards = TTable{CompareCaptions,
                         {u"/a.py"_s, u"2"_s, u"+0"_s, u"1"_s, u"+0"_s, u"1"_s, u"+0"_s, u"0"_s, u"+0"_s, u"0"_s,
                          u"+0"_s, u"0"_s, u"+0"_s, u"No"_s},
                         {u"/b.py"_s, u"0"_s, u"-1,234"_s, u"0"_s, u"-1,234"_s, u"0"_s, u"+0"_s, u"0"_s, u"+0"_s,
                          u"0"_s, u"+0"_s, u"0"_s, u"+0"_s, u"Yes"_s},
                         {u"2 files"_s, u""_s, u"-1,234"_s, u""_s, u"-1,234"_s, u""_s, u"+0"_s, u""_s, u"+0"_s, u""_s,
                          u"+0"_s, u""_s, u"+0"_s, u""_s}};

    // The angle brackets in the first comment must come back unchanged from both formats, in the
    // page's case after Unescape.
    R.Versions = TTable{{u"Time"_s, u"Version"_s, u"Comments"_s},
                        {CAnyTime, u"v2"_s, u"second"_s},
                        {CAnyTime, u"v1"_s, u"first <one>"_s},
                        {u"2 Version(s)"_s, u""_s, u""_s}};
    // The footer counts the versions listed, not those in the project: the filter leaves one of
    // two.
    R.OneVersion = TTable{{u"Time"_s, u"Version"_s, u"Comments"_s},
                          {CAnyTime, u"v1"_s, u"first <one>"_s},
                          {u"1 Version(s)"_s, u""_s, u""_s}};

    // Each row is the change from the version before it. v1 has none before it and shows +0
    // everywhere; v2 adds 1,234 lines and one file. These numbers carry a sign but no thousands
    // separator: "+1234" here, "+1,234" in the comparison.
    R.Increments = TTable{
        {u"Version"_s, u"Nominal Lines"_s, u"Source Lines"_s, u"Comment Lines"_s, u"#TODO: Lines"_s, u"Blank Lines"_s,
         u"Mixed Lines"_s, u"File Number"_s, u"Count Time"_s, u"Comments"_s},
        {u"v1"_s, u"+0"_s, u"+0"_s, u"+0"_s, u"+0"_s, u"+0"_s, u"+0"_s, u"+0"_s, CAnyTime, u"first <one>"_s},
        {u"v2"_s, u"+1234"_s, u"+1234"_s, u"+0"_s, u"+0"_s, u"+0"_s, u"+0"_s, u"+1"_s, CAnyTime, u"second"_s},
        {u"2 Version(s)"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s}};
    return R;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot's _data function first to fill its
// rows. initTestCase builds the project once, and the later tests only read it. A test that needs
// another version or comment must use a data folder of its own, as multiLineComment does, or the
// expected tables no longer hold.
class TestCliOutput : public QObject
{
    Q_OBJECT

private:
    // The data folder, the sources and every output file lie below this folder, which is removed
    // together with the test object.
    QTemporaryDir FTemp;
    QString FData; // one project "Demo": v1 with a.py, v2 with b.py (1,234 lines) added

    // The data folder option goes in front of the command. The second argument is the folder
    // against which reports() works out its relative file names, so the two must stay the same.
    TRun Run(const QStringList &AArguments)
    {
        return RunCli(QStringList{QStringLiteral("--data-folder"), FData} + AArguments, FTemp.path());
    }

    // The checks return from the function they stand in, so this helper has to return void, and
    // after a failure here the caller still goes on. The file is closed when F goes out of scope,
    // so its content is complete before the next program run.
    static void Write(const QString &AFileName, const QByteArray &AContent)
    {
        QVERIFY(QDir().mkpath(QFileInfo(AFileName).path()));
        QFile F(AFileName);
        QVERIFY(F.open(QIODevice::WriteOnly));
        QCOMPARE(F.write(AContent), AContent.size());
    }

    // These names live in one folder shared by several tests. refused() checks that its targets do
    // not exist, so no other test may write a file under one of those names.
    QString OutFile(const QString &AName) { return FTemp.filePath(QStringLiteral("out/") + AName); }

private Q_SLOTS:
    // The order matters: v1 must be counted before b.py is written, so that the second file is new
    // in v2. If a check fails here, Qt Test skips the tests that follow.
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        QVERIFY(QDir().mkpath(FTemp.filePath(u"out"_s)));
        FData = FTemp.filePath(u"data"_s);
        const QString Dir = FTemp.filePath(u"src"_s);
        // Two lines, one of code and one comment, which gives the 50.00% ratios of the file list.
        Write(Dir + u"/a.py"_s, "x = 1\n# c\n");
        QVERIFY(Ok(Run({u"project"_s, u"new"_s, u"Demo"_s, Dir})));
        QVERIFY(Ok(Run({u"recount"_s, u"--name"_s, u"v1"_s, u"--comment"_s, u"first <one>"_s})));
        // More than 999 lines, so that the thousands separator shows in the reports.
        Write(Dir + u"/b.py"_s, QByteArray("y = 2\n").repeated(1234));
        QVERIFY(Ok(Run({u"recount"_s, u"--name"_s, u"v2"_s, u"--comment"_s, u"second"_s})));
    }

    void reports_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<TTable>("Expected"); // captions, rows, footer

        const TReports E = Reports();
        // Six reports in two formats make twelve rows, and the two letter case rows below bring
        // them to fourteen. The compare rows pass the option as one argument with an equals sign,
        // most others as two arguments, so both spellings are covered.
        for (const QString &Ext : {u".html"_s, u".txt"_s}) {
            QTest::addRow("files%s", qPrintable(Ext))
                << QStringList{u"files"_s, u"--output"_s, u"files"_s + Ext} << E.Files;
            QTest::addRow("compare%s", qPrintable(Ext))
                << QStringList{u"compare"_s, u"--output=compare"_s + Ext} << E.Compare;
            QTest::addRow("compare backwards%s", qPrintable(Ext))
                << QStringList{u"compare"_s, u"v1"_s, u"v2"_s, u"--output"_s, u"back"_s + Ext} << E.Backwards;
            QTest::addRow("versions%s", qPrintable(Ext))
                << QStringList{u"versions"_s, u"--output"_s, u"versions"_s + Ext} << E.Versions;
            QTest::addRow("versions filtered%s", qPrintable(Ext))
                << QStringList{u"versions"_s, u"--comment"_s, u"first"_s, u"--output"_s, u"one"_s + Ext}
                << E.OneVersion;
            QTest::addRow("increments%s", qPrintable(Ext))
                << QStringList{u"increments"_s, u"--output"_s, u"increments"_s + Ext} << E.Increments;
        }
        // The extension's letter case does not matter.
        QTest::newRow("upper-case .TXT") << QStringList{u"compare"_s, u"--output"_s, u"upper.TXT"_s} << E.Compare;
        QTest::newRow("mixed-case .Html") << QStringList{u"files"_s, u"--output"_s, u"mixed.Html"_s} << E.Files;
    }

    void reports()
    {
        QFETCH(QStringList, Args);
        QFETCH(TTable, Expected);
        // Each row writes into a new folder, so a file left by another row cannot pass for this
        // one's. It lies inside FTemp, which keeps the relative path short.
        QTemporaryDir Out(FTemp.filePath(u"run-XXXXXX"_s));
        // A relative name is taken from the working folder.
        const int Option = int(Args.indexOf(QRegularExpression(u"--output(=.*)?"_s)));
        // "--output=" has 9 characters, so mid(9) of "--output=compare.txt" is "compare.txt". In
        // the other spelling the name is the next argument.
        QString FileName = Args[Option].startsWith(u"--output="_s) ? Args[Option].mid(9) : Args[Option + 1];
        const QString Relative = QDir(FTemp.path()).relativeFilePath(Out.filePath(FileName));
        // The new path goes back in the spelling the row came with; otherwise one of the two would
        // go untested.
        if (Args[Option].startsWith(u"--output="_s))
            Args[Option] = u"--output="_s + Relative;
        else
            Args[Option + 1] = Relative;

        const TRun R = Run(Args);
        QVERIFY(Ok(R));
        // The program has to name the file on standard output the way it was given, not as an
        // absolute path.
        QVERIFY2(R.Out.contains(Relative.toUtf8()), R.Out.constData());
        const QString Text = ReadText(Out.filePath(FileName));
        QVERIFY(!Text.isEmpty());
        const bool Html = FileName.endsWith(u".html"_s, Qt::CaseInsensitive);
        // This checks both directions: a page must start with the doctype, and a text table must
        // not.
        QCOMPARE(Html, Text.startsWith(u"<!DOCTYPE html>"_s));
        QVERIFY(SameTable(Html ? HtmlTable(Text) : TextTable(Text, Expected[0]), Expected));
    }

    // Without --json or --output the same tables are printed in aligned columns, below the line
    // that names the version or the two versions compared. The version list adds the totals.
    void printedTables_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<QString>("Heading"); // a pattern of the line above the table; empty for none
        QTest::addColumn<TTable>("Expected");
        const TReports E = Reports();
        // The printed list has ten columns, whereas the version list written to a file has only
        // Time, Version and Comments.
        const QStringList VersionCaptions{
            u"Time"_s,          u"Version"_s,      u"File Number"_s, u"Nominal Lines"_s, u"Source Code Lines"_s,
            u"Comment Lines"_s, u"#TODO: Lines"_s, u"Blank Lines"_s, u"Mixed Lines"_s,   u"Comments"_s};
        const QStringList V1{CAnyTime, u"v1"_s, u"1"_s, u"2"_s, u"1"_s,
                             u"1"_s,   u"0"_s,  u"0"_s, u"0"_s, u"first <one>"_s};
        // Nine empty cells. Together with the count in front they make a footer of ten, as many as
        // there are captions, which SameTable requires.
        const QStringList NoFooter(VersionCaptions.size() - 1);
        QTest::newRow("files") << QStringList{u"files"_s}
                               << u"^Version \"v2\" counted [-\\d]{10} [:\\d]{8} in .*/src$"_s << E.Files;
        QTest::newRow("compare") << QStringList{u"compare"_s} << u"^v2 <-> v1$"_s << E.Compare;
        QTest::newRow("compare backwards")
            << QStringList{u"compare"_s, u"v1"_s, u"v2"_s} << u"^v1 <-> v2$"_s << E.Backwards;
        // The totals of v2 are the sums of its two files: 2 + 1,234 = 1,236 nominal lines and 1 +
        // 1,234 = 1,235 source lines.
        QTest::newRow("versions") << QStringList{u"versions"_s} << QString()
                                  << TTable{VersionCaptions,
                                            {CAnyTime, u"v2"_s, u"2"_s, u"1,236"_s, u"1,235"_s, u"1"_s, u"0"_s, u"0"_s,
                                             u"0"_s, u"second"_s},
                                            V1,
                                            QStringList{u"2 Version(s)"_s} + NoFooter};
        QTest::newRow("versions filtered") << QStringList{u"versions"_s, u"--comment"_s, u"first"_s} << QString()
                                           << TTable{VersionCaptions, V1, QStringList{u"1 Version(s)"_s} + NoFooter};
        // A filter that matches nothing is not an error: the captions and a footer with the count
        // 0 are still printed.
        QTest::newRow("versions, none") << QStringList{u"versions"_s, u"--name"_s, u"none"_s} << QString()
                                        << TTable{VersionCaptions, QStringList{u"0 Version(s)"_s} + NoFooter};
        QTest::newRow("increments") << QStringList{u"increments"_s} << QString() << E.Increments;
    }

    void printedTables()
    {
        QFETCH(QStringList, Args);
        QFETCH(QString, Heading);
        QFETCH(TTable, Expected);
        const TRun R = Run(Args);
        QVERIFY(Ok(R));
        QString Text = QString::fromUtf8(R.Out);
        // The heading is cut off because TextTable takes the first line it gets for the captions.
        if (!Heading.isEmpty()) {
            const QString First = Text.section(u'\n', 0, 0);
            QVERIFY2(QRegularExpression(Heading).match(First).hasMatch(), qPrintable(First));
            Text = Text.section(u'\n', 1);
        }
        // TextTable skips blank lines and searches for its captions, so it would not notice an
        // empty line or an indent before the table. This check does.
        QVERIFY2(Text.startsWith(Expected[0][0]), qPrintable(Text));
        QVERIFY(SameTable(TextTable(Text, Expected[0]), Expected));
    }

    // A comment of several lines stays on its row's line.
    void multiLineComment()
    {
        // A project of its own, because one more version in the shared data would change what the
        // other tests expect.
        QTemporaryDir Dir(FTemp.filePath(u"run-XXXXXX"_s));
        const QString Data = Dir.filePath(u"data"_s);
        Write(Dir.filePath(u"src/a.py"_s), "x = 1\n");
        const auto RunIn = [&](const QStringList &AArgs) {
            return RunCli(QStringList{u"--data-folder"_s, Data} + AArgs);
        };
        QVERIFY(Ok(RunIn({u"project"_s, u"new"_s, u"Lines"_s, Dir.filePath(u"src"_s)})));
        // The two kinds of line break tell whether each character is replaced by itself: "\n"
        // becomes one blank and "\r\n" becomes two.
        QVERIFY(Ok(RunIn({u"recount"_s, u"--name"_s, u"v1"_s, u"--comment"_s, u"one\ntwo\r\nthree"_s})));
        for (const QString &Command : {u"versions"_s, u"increments"_s}) {
            const TRun R = RunIn({Command});
            QVERIFY(Ok(R));
            const QList<QByteArray> Lines = R.Out.split('\n');
            QCOMPARE(Lines.size(), 4); // captions, the version, the footer, the final break
            // The comment is the last column, so the line ends with it. The two leading blanks are
            // the gap between columns, the two before "three" come from "\r\n".
            QVERIFY2(Lines[1].endsWith("  one two  three"), Lines[1].constData());
        }
    }

    // Only the existence of the workbook is checked, not its content: for a missing file QFileInfo
    // gives the size 0.
    void excelWorkbook()
    {
        const QString FileName = OutFile(u"compare.xls"_s);
        const TRun R = Run({u"compare"_s, u"--output"_s, FileName});
        QVERIFY(Ok(R));
        QVERIFY(QFileInfo(FileName).size() > 0);
    }

    // CSV holds the grid's rows with plain numbers (no separators, no "+" or "%"), and no footer.
    void csvFile_data()
    {
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<QByteArray>("Expected");
        // Texts are quoted and numbers are not; ratios keep their two decimals, and each line ends
        // with a carriage return and a line feed.
        QTest::newRow("files") << QStringList{u"files"_s, u"v2"_s}
                               << QByteArray(
                                      "\"File Name\",\"Source Type\",\"Nominal Lines\",\"Source Code Lines\","
                                      "\"Source Code Lines (%)\",\"Comment Lines\",\"Comment Lines (%)\","
                                      "\"#TODO: Lines\",\"#TODO: Lines (%)\",\"Blank Lines\",\"Blank Lines (%)\","
                                      "\"Mixed Lines\",\"Mixed Lines (%)\"\r\n"
                                      "\"/a.py\",\"Python\",2,1,50.00,1,50.00,0,0.00,0,0.00,0,0.00\r\n"
                                      "\"/b.py\",\"Python\",1234,1234,100.00,0,0.00,0,0.00,0,0.00,0,0.00\r\n");
        // Only the plus sign is dropped. A decrease keeps its minus, so "-1,234" in the table is
        // -1234 here.
        QTest::newRow("compare backwards")
            << QStringList{u"compare"_s, u"v1"_s, u"v2"_s}
            << QByteArray(
                   "\"File Name\",\"Nominal Lines\",\"Nominal Compare\",\"Source Code Lines\",\"Source Compare\","
                   "\"Comment Lines\",\"Comment Compare\",\"TODO Lines\",\"TODO Compare\",\"Blank Lines\","
                   "\"Blank Compare\",\"Mixed Lines\",\"Mixed Compare\",\"Modified\"\r\n"
                   "\"/a.py\",2,0,1,0,1,0,0,0,0,0,0,0,\"No\"\r\n"
                   "\"/b.py\",0,-1234,0,-1234,0,0,0,0,0,0,0,0,\"Yes\"\r\n");
    }

    void csvFile()
    {
        QFETCH(QStringList, Args);
        QFETCH(QByteArray, Expected);
        QTemporaryDir Out(FTemp.filePath(u"run-XXXXXX"_s));
        const QString FileName = Out.filePath(u"report.CSV"_s); // letter case ignored
        const TRun R = Run(Args + QStringList{u"--output"_s, FileName});
        QVERIFY(Ok(R));
        QFile F(FileName);
        // Opened without text mode, so the line ends are compared byte for byte on every platform.
        QVERIFY(F.open(QIODevice::ReadOnly));
        QCOMPARE(F.readAll(), Expected);
    }

    void refused_data()
    {
        // Exit code 2 stands for a command line that is refused, 1 for a report that could not be
        // made.
        QTest::addColumn<QStringList>("Args");
        QTest::addColumn<QString>("Target"); // the file that must not appear
        QTest::addColumn<int>("ExitCode");
        QTest::addColumn<QString>("Message"); // a part of the error message
        const QString Pdf = OutFile(u"r.pdf"_s), Bare = OutFile(u"report"_s), Bak = OutFile(u"r.html.bak"_s);
        QTest::newRow("other extension") << QStringList{u"files"_s, u"--output"_s, Pdf} << Pdf << 2 << Pdf;
        QTest::newRow("no extension") << QStringList{u"compare"_s, u"--output"_s, Bare} << Bare << 2 << Bare;
        // Only the last extension counts, so the ".html" in the middle does not make the name
        // acceptable.
        QTest::newRow("extension not last") << QStringList{u"versions"_s, u"--output"_s, Bak} << Bak << 2 << Bak;
        // The dot belongs to the folder and the file itself has no extension. Cutting the whole
        // path at its last dot would give "txt/r".
        QTest::newRow("dot in the folder only") << QStringList{u"increments"_s, u"--output"_s, OutFile(u"d.txt/r"_s)}
                                                << OutFile(u"d.txt/r"_s) << 2 << OutFile(u"d.txt/r"_s);
        // The extension is one that is accepted elsewhere, so the refusal comes from combining the
        // two options.
        QTest::newRow("with --json") << QStringList{u"files"_s, u"--json"_s, u"--output"_s, OutFile(u"j.txt"_s)}
                                     << OutFile(u"j.txt"_s) << 2 << "--json";
        // Without a name there is no file to look for, and the empty target makes refused() leave
        // out that check.
        QTest::newRow("empty name") << QStringList{u"compare"_s, u"--output="_s} << QString() << 2 << u"--output"_s;
        // The report itself fails: nothing is written.
        QTest::newRow("unknown version") << QStringList{u"files"_s, u"nosuch"_s, u"--output"_s, OutFile(u"n.txt"_s)}
                                         << OutFile(u"n.txt"_s) << 1 << u"nosuch"_s;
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
        // The error goes to the error stream alone, so a script reading standard output gets
        // nothing.
        QVERIFY(R.Out.isEmpty());
        if (!Target.isEmpty())
            QVERIFY(!QFileInfo::exists(Target));
    }

    void unwritableTarget()
    {
        // Below a plain file no file can be made, whoever runs the test.
        const QString Plain = OutFile(u"plain"_s);
        Write(Plain, "keep");
        // The extensions are all supported ones, so the run gets past the name check and fails on
        // writing, with exit code 1 and not 2.
        for (const QString &Ext : {u".html"_s, u".txt"_s, u".csv"_s}) {
            const QString FileName = Plain + u"/r"_s + Ext;
            const TRun R = Run({u"compare"_s, u"--output"_s, FileName});
            QCOMPARE(R.ExitCode, 1);
            QVERIFY2(QString::fromUtf8(R.Err).contains(u"\""_s + FileName + u"\""_s), R.Err.constData());
        }
        // An existing folder of the target's name is left alone.
        const QString Folder = OutFile(u"taken.txt"_s);
        // The folder's name ends in ".txt" for the same reason: it has to pass as a report name
        // before the write can fail.
        QVERIFY(QDir().mkpath(Folder));
        const TRun R = Run({u"versions"_s, u"--output"_s, Folder});
        QCOMPARE(R.ExitCode, 1);
        QVERIFY2(QString::fromUtf8(R.Err).contains(Folder), R.Err.constData());
        QVERIFY(QFileInfo(Folder).isDir());
        // The failed attempts below the plain file must not have replaced or emptied it.
        QCOMPARE(ReadText(Plain), QString(u"keep"_s));
    }

    void helpNamesTheOption()
    {
        const TRun R = Run({u"--help"_s});
        QVERIFY(Ok(R));
        for (const char *Command : {"versions", "files", "compare", "increments"}) {
            // The line break and two blanks tie the match to the command's own entry, and
            // excluding line breaks keeps the option on that same line, so a mention under another
            // command does not count.
            const QRegularExpression Line(QStringLiteral("\\n  %1 [^\\n]*--output FILE").arg(QLatin1String(Command)));
            QVERIFY2(Line.match(QString::fromUtf8(R.Out)).hasMatch(), Command);
        }
    }
};

// The test class is declared in a source file and not in a header, so the code moc generates for
// it has to be included here, below the class.
QTEST_MAIN(TestCliOutput)
#include "tst_CliOutput.moc"
