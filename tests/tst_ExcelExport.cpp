// The Excel workbook writer, read back by an independent reader (python3-xlrd): cell types, values,
// number formats, texts, and the compound file around the workbook stream.

#include "ExcelExportUtils.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Prints the workbook as JSON: the sheet names; each cell as [type, value, format, bold] (dates as
// ISO text); and, walking the raw "Workbook" stream, the largest record, the CONTINUE count and the
// string table index entries that do not point where their strings begin.
const char *CReadScript = R"PY(
import sys, json, struct, xlrd
from xlrd import compdoc
path = sys.argv[1]
book = xlrd.open_workbook(path, formatting_info=True, on_demand=True)  # keeps the string table
sheets = []
for sheet in book.sheets():
    rows = []
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                row.append([0, None, None, False])
                continue
            xf = book.xf_list[cell.xf_index]
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_DATE:
                value = xlrd.xldate.xldate_as_datetime(value, book.datemode).isoformat()
            row.append([cell.ctype, value, book.format_map[xf.format_key].format_str,
                        book.font_list[xf.font_index].weight >= 700])
        rows.append(row)
    sheets.append({"name": sheet.name, "rows": rows})
data = open(path, "rb").read()
stream = compdoc.CompDoc(data, logfile=sys.stderr).get_named_stream("Workbook")
pos, largest, continues, starts, extsst = 0, 0, 0, [], None
while pos + 4 <= len(stream):
    rtype, length = struct.unpack("<HH", stream[pos:pos + 4])
    largest = max(largest, length)
    continues += rtype == 0x3C
    if rtype in (0xFC, 0x3C):
        starts.append(pos)
    if rtype == 0xFF:
        extsst = stream[pos + 4:pos + 4 + length]
    if rtype == 0x0A and extsst is not None:
        break
    pos += 4 + length
# Each EXTSST bucket must point at the header of its first string, inside the record it names.
bad = 0
per_bucket = struct.unpack("<H", extsst[:2])[0]
strings = book._sharedstrings
for k in range((len(extsst) - 2) // 8):
    ib, cb = struct.unpack("<IH", extsst[2 + 8 * k:8 + 8 * k])
    units = len(strings[k * per_bucket].encode("utf-16-le")) // 2
    if struct.unpack("<H", stream[ib:ib + 2])[0] != units or (ib - cb) not in starts:
        bad += 1
print(json.dumps({"sheets": sheets, "largestRecord": largest, "continues": continues, "badBuckets": bad}))
)PY";

// The numbers are xlrd's own cell type codes, which the script passes through unchanged, so they
// must stay equal to XL_CELL_EMPTY, XL_CELL_TEXT, XL_CELL_NUMBER and XL_CELL_DATE.
enum { ctEmpty = 0, ctText = 1, ctNumber = 2, ctDate = 3 };

// What ReadBack() extracts from the script's JSON. Row 0 holds the captions when the table has
// them, the data rows follow and the footer comes last, so tests add 1 to a data row's index.
struct TReadBack
{
    QString SheetName;
    QJsonArray Rows;
    int LargestRecord = 0;
    int Continues = 0;
    int BadBuckets = 0;

    // The accessors below pick from the script's [type, value, format, bold] list by position, so
    // a change of order there must be repeated here. Both indexes must lie inside the sheet; tests
    // check the row count first.
    QJsonArray Cell(int ARow, int AColumn) const { return Rows[ARow].toArray()[AColumn].toArray(); }
    int Type(int ARow, int AColumn) const { return Cell(ARow, AColumn)[0].toInt(); }
    QJsonValue Value(int ARow, int AColumn) const { return Cell(ARow, AColumn)[1]; }
    QString Format(int ARow, int AColumn) const { return Cell(ARow, AColumn)[2].toString(); }
    bool Bold(int ARow, int AColumn) const { return Cell(ARow, AColumn)[3].toBool(); }
};

// Widens whole numbers to double. A cell holding a 64-bit integer has to be built by hand, as
// reportTable() does for the value 7.
TReportCell Num(double AValue, const QString &AFormat = QString())
{
    return {AValue, AFormat};
}

TReportCell Txt(const QString &AText)
{
    return {AText, QString()};
}

} // namespace

// Most tests build a TReportTable, store it with Write() in the shared temporary folder, load it
// with ReadBack() and compare. FPython must be set by initTestCase() before the first ReadBack().
class TExcelExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QString FPython;

    QString FilePath(const QString &AName) const { return FDir.filePath(AName); }
    bool Write(const TReportTable &ATable, const QString &ASheet, const QString &AFile);
    bool ReadBack(const QString &AFile, TReadBack &AResult);

private Q_SLOTS:
    // Qt Test finds the tests through these slots: initTestCase() runs first, and a slot ending in
    // _data supplies the rows for which the slot of the same name is repeated.
    void initTestCase();
    void numberFormat_data();
    void numberFormat();
    void reportTable();
    void longTexts();
    void emptyTable();
    void sheetName_data();
    void sheetName();
    void manyRows();
    void refusedTables_data();
    void refusedTables();
    void unwritableFile_data();
    void unwritableFile();
};

// python3-xlrd installs for the system's interpreter, which a python3 earlier on PATH may shadow.
void TExcelExportTest::initTestCase()
{
    QVERIFY(FDir.isValid());
    // The PATH lookup comes first, then /usr/bin alone. Both may give the same interpreter, which
    // merely repeats the probe, or an empty string, which the loop skips.
    QStringList Candidates{QStandardPaths::findExecutable(QStringLiteral("python3")),
                           QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")})};
    for (const QString &Python : Candidates) {
        if (Python.isEmpty())
            continue;
        QProcess Probe;
        Probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        // A python3 without xlrd starts normally but exits with a nonzero code after the failed
        // import, so the exit code decides, not just a successful start.
        if (Probe.waitForFinished() && Probe.exitStatus() == QProcess::NormalExit && Probe.exitCode() == 0) {
            FPython = Python;
            break;
        }
    }
    // Skipping inside initTestCase() skips the whole test class, including numberFormat(), which
    // needs no Python.
    if (FPython.isEmpty())
        QSKIP("python3 with xlrd (python3-xlrd) is needed to read the workbooks back");
}

// Logs the writer's reason, since QVERIFY(Write(...)) alone would only report false. Tests that
// expect a failure call WriteExcelFile() directly to examine the message.
bool TExcelExportTest::Write(const TReportTable &ATable, const QString &ASheet, const QString &AFile)
{
    QString Error;
    const bool Ok = WriteExcelFile(ATable, ASheet, AFile, &Error);
    if (!Ok)
        qWarning() << "WriteExcelFile failed:" << Error;
    return Ok;
}

// Succeeds only if the script exits with 0, finds exactly one sheet and prints nothing to stderr.
// After an early return AResult is unchanged; with stderr output alone it is filled, yet the
// result is still false.
bool TExcelExportTest::ReadBack(const QString &AFile, TReadBack &AResult)
{
    QProcess Process;
    // With -c, Python puts the first argument after the script text into sys.argv[1], where the
    // script expects the path.
    Process.start(FPython, {QStringLiteral("-c"), QString::fromUtf8(CReadScript), AFile});
    // Five minutes instead of QProcess's default 30 seconds, because manyRows() has the script
    // convert over 20,000 rows to JSON.
    if (!Process.waitForFinished(300000) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0) {
        qWarning().noquote() << "xlrd could not read" << AFile << ":" << Process.readAllStandardError();
        return false;
    }
    const QByteArray Errors = Process.readAllStandardError();
    if (!Errors.trimmed().isEmpty()) // the compound-file reader reports inconsistencies there
        qWarning().noquote() << "xlrd:" << Errors;
    // Output that is not valid JSON yields an empty object, hence zero sheets, and is caught by
    // the size check below.
    const QJsonObject Root = QJsonDocument::fromJson(Process.readAllStandardOutput()).object();
    const QJsonArray Sheets = Root[QStringLiteral("sheets")].toArray();
    if (Sheets.size() != 1) {
        qWarning() << "expected one sheet, found" << Sheets.size();
        return false;
    }
    AResult.SheetName = Sheets[0][QStringLiteral("name")].toString();
    AResult.Rows = Sheets[0][QStringLiteral("rows")].toArray();
    AResult.LargestRecord = Root[QStringLiteral("largestRecord")].toInt();
    AResult.Continues = Root[QStringLiteral("continues")].toInt();
    // Zero means success for this count, so a missing key must become -1 rather than the usual
    // default of 0.
    AResult.BadBuckets = Root[QStringLiteral("badBuckets")].toInt(-1);
    return Errors.trimmed().isEmpty();
}

// Literal text in a pattern must come out quoted, while digits, signs and section separators stay
// active. A comma before the digits turns into Excel's thousands grouping.
void TExcelExportTest::numberFormat_data()
{
    QTest::addColumn<QString>("Pattern");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("thousands") << ",0"
                               << "#,##0";
    // A bare % makes Excel multiply by 100, so 12.5 would show as 1250.00%. Quoted, it is plain
    // text and the cell shows 12.50%.
    QTest::newRow("percent, not multiplied") << ",0.00%"
                                             << "#,##0.00\"%\"";
    // The section before the semicolon formats positive numbers and zero, the one after it
    // negative numbers, each with its own sign.
    QTest::newRow("signed sections") << "+,0;-,0"
                                     << "+#,##0;-#,##0";
    QTest::newRow("signed, no separators") << "+0;-0"
                                           << "+0;-0";
    QTest::newRow("words") << ",0 files"
                           << "#,##0\" files\"";
    QTest::newRow("plain") << "0"
                           << "0";
    QTest::newRow("decimals") << "0.0"
                              << "0.0";
    QTest::newRow("prefix") << "~,0"
                            << "\"~\"#,##0";
    // A quote cannot stand inside a quoted run, so each one is written as backslash and quote
    // between runs: the expected text is 0, a quoted space, an escaped quote, a quoted x, an
    // escaped quote.
    QTest::newRow("quote in words") << "0 \"x\""
                                    << "0\" \"\\\"\"x\"\\\"";
    QTest::newRow("none") << ""
                          << "General";
}

void TExcelExportTest::numberFormat()
{
    QFETCH(QString, Pattern);
    QFETCH(QString, Expected);
    QCOMPARE(ExcelNumberFormat(Pattern), Expected);
}

// A report as the grids export it: captions, texts, counts, ratios, signed differences, a time,
// an empty cell, and the footer summaries as the last row.
void TExcelExportTest::reportTable()
{
    // A workbook stores a date as a day count without a time zone, so the clock time must come
    // back as given. In the 1900 system this moment is about 45356.6043.
    const QDateTime Time(QDate(2024, 3, 5), QTime(14, 30, 15));
    TReportTable Table;
    Table.Captions = {QStringLiteral("File Name"), QStringLiteral("Lines"),      QStringLiteral("Ratio"),
                      QStringLiteral("Change"),    QStringLiteral("Count Time"), QStringLiteral("Größe")};
    Table.Rows = {
        {Txt(QStringLiteral("Ünïcødé — 中文.cpp")),
         Num(12345, QStringLiteral(",0")),
         Num(12.5, QStringLiteral(",0.00%")),
         Num(-35, QStringLiteral("+,0;-,0")),
         {Time, QString()},
         Txt(QStringLiteral("😀 smile"))},
        {Txt(QStringLiteral("main.cpp")),
         {qint64(7), QStringLiteral(",0")},
         Num(100, QStringLiteral(",0.00%")),
         Num(1200, QStringLiteral("+,0;-,0")),
         TReportCell(),
         Num(0.25)},
    };
    // The totals are supplied by the caller, not computed by the writer: 12345 + 7 = 12352 and -35
    // + 1200 = 1165.
    Table.Footer = {Num(2, QStringLiteral(",0 files")),
                    Num(12352, QStringLiteral(",0")),
                    TReportCell(),
                    Num(1165, QStringLiteral("+,0;-,0")),
                    TReportCell(),
                    TReportCell()};
    const QString File = FilePath(QStringLiteral("report.xls"));
    QVERIFY(Write(Table, QStringLiteral("Version 1.0"), File));
    TReadBack Book;
    QVERIFY(ReadBack(File, Book));

    QCOMPARE(Book.SheetName, QStringLiteral("Version 1.0"));
    // One caption row, two data rows and the footer.
    QCOMPARE(Book.Rows.size(), 4);
    QCOMPARE(Book.Rows[0].toArray().size(), 6);
    for (int C = 0; C < Table.Captions.size(); ++C) {
        QCOMPARE(Book.Type(0, C), int(ctText));
        QCOMPARE(Book.Value(0, C).toString(), Table.Captions[C]);
        QVERIFY(Book.Bold(0, C));
    }

    QCOMPARE(Book.Value(1, 0).toString(), QStringLiteral("Ünïcødé — 中文.cpp"));
    QCOMPARE(Book.Value(1, 5).toString(), QStringLiteral("😀 smile"));
    QCOMPARE(Book.Format(1, 0), QStringLiteral("General"));
    QVERIFY(!Book.Bold(1, 0));
    // Row and Column count from 0 in the sheet as read back, so row 3 is the footer.
    struct TExpected
    {
        int Row, Column;
        double Value;
        const char *Format;
    };
    const TExpected Numbers[] = {
        {1, 1, 12345, "#,##0"},       {1, 2, 12.5, "#,##0.00\"%\""},
        {1, 3, -35, "+#,##0;-#,##0"}, {2, 1, 7, "#,##0"},
        {2, 2, 100, "#,##0.00\"%\""}, {2, 3, 1200, "+#,##0;-#,##0"},
        {2, 5, 0.25, "General"},      {3, 0, 2, "#,##0\" files\""},
        {3, 1, 12352, "#,##0"},       {3, 3, 1165, "+#,##0;-#,##0"},
    };
    for (const TExpected &E : Numbers) {
        // Names the failing cell, such as "1,3", because a failure inside the loop would otherwise
        // not tell which entry it was.
        const QByteArray Where = QByteArray::number(E.Row) + ',' + QByteArray::number(E.Column);
        QVERIFY2(Book.Type(E.Row, E.Column) == ctNumber, Where);
        // Exact comparison is intended: the workbook and the JSON must both carry the double
        // without loss.
        QVERIFY2(Book.Value(E.Row, E.Column).toDouble() == E.Value, Where);
        QVERIFY2(Book.Format(E.Row, E.Column) == QLatin1String(E.Format),
                 Where + ' ' + Book.Format(E.Row, E.Column).toUtf8());
    }
    // xlrd recognizes a date by the cell's number format, since the stored value is a plain
    // number. The cell was given no format, so this also shows that the writer supplies a date
    // format itself.
    QCOMPARE(Book.Type(1, 4), int(ctDate));
    QCOMPARE(Book.Value(1, 4).toString(), QStringLiteral("2024-03-05T14:30:15"));
    QCOMPARE(Book.Format(1, 4), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    // With formatting_info set, xlrd reports a formatted blank as a separate type, so this holds
    // only if no blank record was written for the cell.
    QCOMPARE(Book.Type(2, 4), int(ctEmpty));
    QVERIFY(Book.Bold(3, 0));
    QCOMPARE(Book.Type(3, 2), int(ctEmpty));
}

// Texts longer than one record holds go on in CONTINUE records; a cell holds at most 32767
// characters. Strings of pairs of surrogates show that no pair is cut at a record's end.
void TExcelExportTest::longTexts()
{
    // One emoji is a surrogate pair, two UTF-16 units, so 3000 of them make 6000 units or 12000
    // bytes, more than one record takes.
    const QString Emoji = QStringLiteral("😀");
    // The leading "é" shifts the pairs by one unit against the text before it, which varies where
    // a record's end falls within a pair. "short" comes last to show that reading is still in step
    // after the continued strings.
    const QStringList Texts = {
        QString(9000, u'a'),
        Emoji.repeated(3000),
        QStringLiteral("é") + Emoji.repeated(3000),
        QStringLiteral("中文") + Emoji.repeated(2500) + QStringLiteral("end"),
        QStringLiteral("short"),
    };
    TReportTable Table;
    Table.Captions = {QStringLiteral("Text"), QStringLiteral("Lines")};
    for (const QString &Text : Texts)
        Table.Rows.append({Txt(Text), Num(double(Text.size()), QStringLiteral(",0"))});
    // Kept out of Texts because it must not come back unchanged: 40000 characters are cut to
    // 32767.
    Table.Rows.append({Txt(QString(40000, u'x')), Num(1)});
    const QString File = FilePath(QStringLiteral("long.xls"));
    QVERIFY(Write(Table, QStringLiteral("Long"), File));
    TReadBack Book;
    QVERIFY(ReadBack(File, Book));

    // Guards the fixture: without any CONTINUE record the checks on splitting would prove nothing.
    QVERIFY(Book.Continues > 0);
    // 8224 bytes is the most data a BIFF8 record may carry, not counting its four-byte header.
    QVERIFY2(Book.LargestRecord <= 8224, QByteArray::number(Book.LargestRecord));
    QCOMPARE(Book.BadBuckets, 0);
    // Five texts, plus the caption row and the overlong text, give 7 rows.
    QCOMPARE(Book.Rows.size(), Texts.size() + 2);
    for (int I = 0; I < Texts.size(); ++I) {
        QCOMPARE(Book.Value(I + 1, 0).toString(), Texts[I]);
        QCOMPARE(Book.Value(I + 1, 1).toDouble(), double(Texts[I].size()));
    }
    QCOMPARE(Book.Value(int(Texts.size()) + 1, 0).toString(), QString(32767, u'x'));
}

void TExcelExportTest::emptyTable()
{
    TReportTable Table;
    Table.Captions = {QStringLiteral("Name"), QStringLiteral("Lines")};
    const QString File = FilePath(QStringLiteral("empty.xls"));
    QVERIFY(Write(Table, QStringLiteral("Empty"), File));
    TReadBack Book;
    QVERIFY(ReadBack(File, Book));
    QCOMPARE(Book.Rows.size(), 1);
    QCOMPARE(Book.Value(0, 0).toString(), QStringLiteral("Name"));
    QCOMPARE(Book.Value(0, 1).toString(), QStringLiteral("Lines"));

    // Writes over the workbook made above, so this also covers replacing an existing file.
    QVERIFY(Write(TReportTable(), QString(), File));
    // The script unpacks the string index unconditionally, so the writer must emit an EXTSST
    // record even when the table has no strings.
    QVERIFY(ReadBack(File, Book));
    QCOMPARE(Book.SheetName, QStringLiteral("Sheet1"));
    QCOMPARE(Book.Rows.size(), 0);
}

void TExcelExportTest::sheetName_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("empty") << ""
                           << "Sheet1";
    // Each of the seven forbidden characters becomes one underscore, so neighbours are not merged:
    // "]:" gives two and "*?/\" gives four.
    QTest::newRow("forbidden characters") << "a[b]:c*?/\\d"
                                          << "a_b__c____d";
    QTest::newRow("too long") << QString(40, u'v') << QString(31, u'v');
    // 30 letters and a pair make 32 units. Cutting at 31 would leave half a pair, so the whole
    // pair goes and 30 letters remain.
    QTest::newRow("pair at the cut") << QString(30, u'v') + QStringLiteral("😀") << QString(30, u'v');
    // Excel does not accept an apostrophe at either end of a sheet name.
    QTest::newRow("apostrophes") << "'1.0'"
                                 << "1.0";
    QTest::newRow("non-ASCII") << "Äpfel-中文"
                               << "Äpfel-中文";
}

void TExcelExportTest::sheetName()
{
    QFETCH(QString, Name);
    QFETCH(QString, Expected);
    TReportTable Table;
    Table.Captions = {QStringLiteral("A")};
    const QString File = FilePath(QStringLiteral("sheet.xls"));
    QVERIFY(Write(Table, Name, File));
    TReadBack Book;
    QVERIFY(ReadBack(File, Book));
    QCOMPARE(Book.SheetName, Expected);
}

// Enough rows that the FAT outgrows the 109 places of the compound file's header and the file
// needs DIFAT sectors.
void TExcelExportTest::manyRows()
{
    const int Count = 20000;
    // The padding makes the file big, and the row number in front keeps every text distinct, so
    // sharing equal strings cannot shrink it.
    const QString Padding = QString(150, u'p');
    TReportTable Table;
    Table.Captions = {QStringLiteral("Name"), QStringLiteral("Lines"), QStringLiteral("Ratio")};
    for (int I = 0; I < Count; ++I)
        Table.Rows.append({Txt(QStringLiteral("file%1.cpp ").arg(I) + Padding), Num(I, QStringLiteral(",0")),
                           Num(I / 100.0, QStringLiteral(",0.00%"))});
    Table.Footer = {Num(Count, QStringLiteral(",0 files")), TReportCell(), TReportCell()};
    const QString File = FilePath(QStringLiteral("many.xls"));
    QVERIFY(Write(Table, QStringLiteral("Many"), File));

    QFile Raw(File);
    QVERIFY(Raw.open(QIODevice::ReadOnly));
    const QByteArray Header = Raw.read(512);
    // The compound file header stores the number of FAT sectors at byte 44, little-endian.
    const quint32 FatSectors = qFromLittleEndian<quint32>(Header.constData() + 44);
    // With 512-byte sectors, one FAT sector lists 128 sectors, so 109 of them cover 109 * 128 *
    // 512 = 7,143,424 bytes. A smaller file would pass without testing DIFAT at all.
    QVERIFY2(FatSectors > 109, "the fixture should need DIFAT sectors");

    TReadBack Book;
    QVERIFY(ReadBack(File, Book));
    QCOMPARE(Book.Rows.size(), Count + 2);
    // Samples the start, the middle and the last data row; I + 1 steps over the captions.
    for (int I : {0, 1, 4096, Count - 1}) {
        QCOMPARE(Book.Value(I + 1, 0).toString(), QStringLiteral("file%1.cpp ").arg(I) + Padding);
        QCOMPARE(Book.Type(I + 1, 1), int(ctNumber));
        QCOMPARE(Book.Value(I + 1, 1).toDouble(), double(I));
        QCOMPARE(Book.Value(I + 1, 2).toDouble(), I / 100.0);
    }
    QCOMPARE(Book.Value(Count + 1, 0).toDouble(), double(Count));
    QCOMPARE(Book.Format(Count + 1, 0), QStringLiteral("#,##0\" files\""));
    QCOMPARE(Book.BadBuckets, 0);
}

void TExcelExportTest::refusedTables_data()
{
    QTest::addColumn<int>("Rows");
    QTest::addColumn<int>("Columns");
    // The number that the error message must contain, so that a refusal for some other reason does
    // not pass.
    QTest::addColumn<QString>("Limit");
    QTest::newRow("70,000 rows") << 70000 << 2 << "65536";
    // The data rows alone would fit, but captions and footer bring the total to 65535 + 2 = 65537,
    // one too many.
    QTest::newRow("header and footer overflow") << 65535 << 1 << "65536";
    QTest::newRow("300 columns") << 1 << 300 << "256";
}

// A sheet has 65536 rows and 256 columns: a bigger report is refused, not cut or written broken.
void TExcelExportTest::refusedTables()
{
    QFETCH(int, Rows);
    QFETCH(int, Columns);
    QFETCH(QString, Limit);
    TReportTable Table;
    for (int C = 0; C < Columns; ++C)
        Table.Captions.append(QStringLiteral("C%1").arg(C));
    const QList<TReportCell> Row(Columns, Num(1));
    for (int R = 0; R < Rows; ++R)
        Table.Rows.append(Row);
    Table.Footer = Row;
    // No other test uses this name, so the final check that the file does not exist cannot be
    // upset by an earlier workbook.
    const QString File = FilePath(QStringLiteral("refused.xls"));
    QString Error;
    QVERIFY(!WriteExcelFile(Table, QStringLiteral("Big"), File, &Error));
    QVERIFY2(Error.contains(Limit), qPrintable(Error));
    QVERIFY(!QFile::exists(File));
}

void TExcelExportTest::unwritableFile_data()
{
    QTest::addColumn<QString>("Target");
    QTest::newRow("missing folder") << "missing/folder/out.xls";
    QTest::newRow("a folder") << "folder.xls";
}

// A failed write says why.
void TExcelExportTest::unwritableFile()
{
    QFETCH(QString, Target);
    // Puts a folder where the second row wants its file. mkpath() also succeeds if the folder
    // exists already, so repeating it for each row does no harm.
    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("folder.xls")));
    TReportTable Table;
    Table.Captions = {QStringLiteral("A")};
    QString Error;
    // An empty sheet name is valid, as emptyTable() shows, so only the target can cause the
    // failure.
    QVERIFY(!WriteExcelFile(Table, QString(), FilePath(Target), &Error));
    QVERIFY(!Error.isEmpty());
}

// Creates a QCoreApplication rather than a GUI one, so the tests run without a display.
QTEST_GUILESS_MAIN(TExcelExportTest)
#include "tst_ExcelExport.moc"
