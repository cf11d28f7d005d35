// Exports of a grid: choosing the file, overwrite and failure rules, the open offer, and what
// the HTML, text and CSV writers put in the file; pictures of a chart.
#include "CustomDataSourceClasses.h"
#include "GridUtils.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"

#include <QDomDocument>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One record of the grid, with a field for each of the four columns. Clone() copies the whole
// record by plain assignment, so a new field needs no extra code there.
struct TRow
{
    QString Name;
    int Lines = 0;
    double Ratio = 0;
    QDateTime Time;
    void Clone(const TRow &ASource) { *this = ASource; }
};
using TRowList = TOwnedList<TRow>;

class TRowDataSource : public TListDataSource<TRowList>
{
public:
    using TListDataSource::TListDataSource;
    // The type of the returned value matters as much as the value: lines stay an int and the ratio
    // a double, so that number formats can be applied later and the CSV can hold plain numbers. An
    // invalid time becomes an invalid QVariant, which the exports show as an empty cell. The
    // column numbers follow the order of the AddColumn() calls in init().
    QVariant GetValue(int ARecordIndex, int AColumn) const override
    {
        const TRow *Row = FRecords.Items(ARecordIndex);
        switch (AColumn) {
        case 0: return Row->Name;
        case 1: return Row->Lines;
        case 2: return Row->Ratio;
        case 3: return Row->Time.isValid() ? QVariant(Row->Time) : QVariant();
        default: return QVariant();
        }
    }
};

// Reads the whole file as UTF-8. A file that cannot be opened gives an empty string, the same as
// an empty file, so the callers compare with text that is not empty.
QString ReadText(const QString &AFileName)
{
    QFile F(AFileName);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each data row,
// so every case gets a new grid and output folder. Answers for the dialogs must be queued before
// the export is called, in the order in which the export asks for them.
class TestExports : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiTestEnvironment> FEnv;
    std::unique_ptr<TDialogAnswers> FAnswers;
    std::unique_ptr<QTemporaryDir> FOut;
    // The records behind the grid. FSource is built on this list and FGrid holds a bare pointer to
    // FSource, so the list has to outlive the source, and the source the grid.
    TRowList FList;
    std::unique_ptr<TGridView> FGrid;
    std::unique_ptr<TRowDataSource> FSource;

private Q_SLOTS:
    void init()
    {
        FEnv = std::make_unique<TGuiTestEnvironment>();
        FAnswers = std::make_unique<TDialogAnswers>();
        // Assigning a new QTemporaryDir destroys that of the previous case, which removes its
        // files. Nothing written by one case can raise an overwrite question in the next.
        FOut = std::make_unique<QTemporaryDir>();
        FGrid = std::make_unique<TGridView>();
        FGrid->resize(600, 300);
        FGrid->AddColumn(u"colName"_s, u"File Name"_s);
        FGrid->AddColumn(u"colLines"_s, u"Nominal Lines"_s, u",0"_s);
        FGrid->AddColumn(u"colRatio"_s, u"Ratio (%)"_s, u",0.00%"_s);
        FGrid->AddColumn(u"colTime"_s, u"Count Time"_s);
        FSource = std::make_unique<TRowDataSource>(FList);
        // FSource keeps the ownership; the grid gets only the pointer.
        FGrid->SetDataSource(FSource.get());
        FGrid->SetSortingEnabled(true);
        FGrid->SetFooterVisible(true);
        // Three kinds of footer cell: a count under the names, a sum under the lines and a cell
        // without a computed value under the ratios. The time column gets no footer at all, which
        // reportTableFollowsScreenOrder() relies on.
        AddCountFooter(FGrid.get(), u",0 files"_s, 0);
        AddSumFooter(FGrid.get(), u",0"_s, 1);
        AddEmptyFooter(FGrid.get(), 2);
        // The name holds the characters that HTML must escape and the quotes that CSV must double.
        // It is added before the "a" row, so insertion order differs from the order by name and by
        // lines.
        FList.Add(std::make_unique<TRow>(
            TRow{u"b <&> \"q\".py"_s, 1200, 12.5, QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))}));
        // Non-ASCII letters test the encoding and the alignment, and the missing time gives an
        // empty cell.
        FList.Add(std::make_unique<TRow>(TRow{u"a — ünï.py"_s, 34, 100, QDateTime()}));
        // A fixed text that is neither the sum (112.5) nor the mean (56.25) of the ratios, so an
        // export that shows it took it from the footer and did not compute it.
        FGrid->SetFooterText(2, u"25.00%"_s);
    }
    void cleanup()
    {
        // A dialog recorded as unexpected fails the case even when its own checks passed.
        QVERIFY2(FAnswers->Unexpected.isEmpty(), qPrintable(FAnswers->Unexpected.join(u" | "_s)));
        // From user to used: the grid points to the source, and the source reads the list.
        FGrid.reset();
        FSource.reset();
        FList.Clear();
        FAnswers.reset();
        FEnv.reset();
    }

    void selectExportFileNames_data();
    void selectExportFileNames();
    void existingFileAsksBeforeOverwrite();
    void htmlHoldsTheGridAsShown();
    void textLinesUp();
    void failuresAreToldAndNothingElse_data();
    void failuresAreToldAndNothingElse();
    void excelExportWritesAWorkbook();
    void openOfferOpensTheFile();
    void csvFields_data();
    void csvFields();
    void csvHoldsTheGridsRows();
    void chartImageByExtension_data();
    void chartImageByExtension();
    void chartImageFailureIsTold();
    void reportTableFollowsScreenOrder();
};

// The result must end in .xls. A matching extension is kept as typed, whatever its case; another
// one is replaced, and only the part after the last dot counts: "v1.2.report.html" becomes
// "v1.2.report.xls", not "v1.xls".
void TestExports::selectExportFileNames_data()
{
    QTest::addColumn<QString>("Chosen");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("no extension") << "report"
                                  << "report.xls";
    QTest::newRow("other extension") << "report.txt"
                                     << "report.xls";
    QTest::newRow("same extension") << "report.xls"
                                    << "report.xls";
    QTest::newRow("same extension, upper case") << "report.XLS"
                                                << "report.XLS";
    QTest::newRow("dots in name") << "v1.2.report.html"
                                  << "v1.2.report.xls";
}

void TestExports::selectExportFileNames()
{
    QFETCH(QString, Chosen);
    QFETCH(QString, Expected);
    FAnswers->ChooseFile(FOut->filePath(Chosen));
    QCOMPARE(SelectExportFile(u"Excel Files(*.xls)|*.xls"_s, u".xls"_s, u"1.0"_s), FOut->filePath(Expected));
    QCOMPARE(FAnswers->FileRequests[0].Filter, QString(u"Excel Files(*.xls)|*.xls"_s));
    QCOMPARE(FAnswers->FileRequests[0].DefaultName, QString(u"1.0"_s));
    // The dialog is given no default extension, because SelectExportFile() completes the name
    // itself.
    QVERIFY(FAnswers->FileRequests[0].DefaultExt.isEmpty());
    // An empty choice stands for a cancelled dialog. The result must stay empty and not become a
    // bare ".xls".
    FAnswers->ChooseFile(QString());
    QCOMPARE(SelectExportFile(u"Excel Files(*.xls)|*.xls"_s, u".xls"_s, u"1.0"_s), QString());
}

void TestExports::existingFileAsksBeforeOverwrite()
{
    const QString Target = FOut->filePath(u"report.txt"_s);
    TGuiTestEnvironment::WriteFile(Target, "old");
    // Chosen without its extension, yet the question below names report.txt: the check for an
    // existing file has to come after the name is completed, or the old file would be lost without
    // a question.
    FAnswers->ChooseFile(FOut->filePath(u"report"_s));
    // Refusing ends the export: the old content stays, and the single recorded text shows that no
    // open offer follows.
    FAnswers->Answer(false);
    ExportGridToTextFile(FGrid.get(), u"x"_s);
    QCOMPARE(ReadText(Target), QString(u"old"_s));
    QCOMPARE(FAnswers->Texts(), QStringList({u"File [report.txt] exists. Overwrite?"_s}));
    QCOMPARE(FAnswers->Requests[0].OKCaption, QString(u"&Yes"_s));
    QCOMPARE(FAnswers->Requests[0].CancelCaption, QString(u"&No"_s));

    // Drops the requests of the first half, so that the indexes below count from the second
    // export.
    FAnswers->Clear();
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(true); // overwrite
    FAnswers->Answer(false); // do not open
    ExportGridToTextFile(FGrid.get(), u"x"_s);
    QVERIFY(ReadText(Target).startsWith(u"File Name"_s));
    QCOMPARE(FAnswers->Requests.size(), 2);
    QCOMPARE(FAnswers->Requests[1].Kind, TDialogKind::dkOpenFile);
    QVERIFY(FEnv->VisitedLinks.isEmpty());
}

void TestExports::htmlHoldsTheGridAsShown()
{
    const QString Target = FOut->filePath(u"r.html"_s);
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(false);
    ExportGridToHtmlFile(FGrid.get(), u"r"_s);
    QDomDocument Doc;
    // The page is well-formed markup apart from its doctype line.
    QString Html = ReadText(Target);
    // QDomDocument parses XML, while the page is HTML. The doctype is dropped and the meta tag,
    // which HTML leaves open, is closed; anything else that is not well formed, such as an
    // unescaped "<" in a name, makes setContent() fail.
    Html.remove(QRegularExpression(u"<!DOCTYPE[^>]*>"_s));
    Html.replace(u"<meta charset=\"utf-8\">"_s, u"<meta charset=\"utf-8\"/>"_s);
    QVERIFY2(Doc.setContent(Html), qPrintable(Html.left(300)));
    const QDomNodeList Headers = Doc.elementsByTagName(u"th"_s);
    QCOMPARE(Headers.count(), 4);
    QCOMPARE(Headers.at(1).toElement().text(), QString(u"Nominal Lines"_s));
    const QDomNodeList Cells = Doc.elementsByTagName(u"td"_s);
    // Two rows and the footer, four cells each. Cell N is in row N / 4, column N % 4: cell 7 is
    // the missing time of the second row and cell 8 opens the footer.
    QCOMPARE(Cells.count(), 12);
    // text() gives the text with its entities decoded, so this equals the name only if it was
    // escaped exactly once.
    QCOMPARE(Cells.at(0).toElement().text(), QString(u"b <&> \"q\".py"_s));
    QCOMPARE(Cells.at(1).toElement().text(), QString(u"1,200"_s));
    QCOMPARE(Cells.at(2).toElement().text(), QString(u"12.50%"_s));
    QCOMPARE(Cells.at(3).toElement().text(), QString(u"2026-03-01 09:05:07"_s));
    QCOMPARE(Cells.at(4).toElement().text(), QString(u"a — ünï.py"_s));
    QCOMPARE(Cells.at(7).toElement().text(), QString());
    QCOMPARE(Cells.at(8).toElement().text(), QString(u"2 files"_s));
    // The footer's count with its format, the sum 1200 + 34 as "1,234", and the fixed text from
    // init().
    QCOMPARE(Cells.at(9).toElement().text(), QString(u"1,234"_s));
    QCOMPARE(Cells.at(10).toElement().text(), QString(u"25.00%"_s));
}

void TestExports::textLinesUp()
{
    const QString Target = FOut->filePath(u"r.txt"_s);
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(false);
    ExportGridToTextFile(FGrid.get(), u"r"_s);
    const QStringList Lines = ReadText(Target).split(u'\n', Qt::SkipEmptyParts);
    // The header, two rows and the footer; SkipEmptyParts drops the empty piece after the last
    // line feed.
    QCOMPARE(Lines.size(), 4);
    QVERIFY(Lines[0].startsWith(u"File Name"_s));
    QVERIFY(Lines[1].contains(u"1,200"_s) && Lines[1].contains(u"12.50%"_s));
    QVERIFY(Lines[3].contains(u"2 files"_s) && Lines[3].contains(u"25.00%"_s));
    // Columns start at the same place on every line.
    const qsizetype Second = Lines[0].indexOf(u"Nominal Lines"_s);
    // This caption is wider than any value below it, so it begins where its column begins. Two
    // blanks before that place show that the longest name, 12 characters, still leaves a gap.
    QCOMPARE(Lines[1].at(Second - 1), QChar(u' '));
    QCOMPARE(Lines[1].at(Second - 2), QChar(u' '));
    QVERIFY(Lines[2].startsWith(u"a — ünï.py"_s));
    const qsizetype Ratio = Lines[0].indexOf(u"Ratio (%)"_s);
    // 6 and 7 are the lengths of "12.50%" and "100.00%", so this compares where the two values
    // end: numbers are aligned to the right. The name on the second line has 10 characters but 14
    // UTF-8 bytes, so padding counted in bytes would shift its columns and fail here.
    QCOMPARE(Lines[1].indexOf(u"12.50%"_s) + 6, Lines[2].indexOf(u"100.00%"_s) + 7);
    QVERIFY(Lines[1].indexOf(u"12.50%"_s) >= Ratio);
}

void TestExports::failuresAreToldAndNothingElse_data()
{
    QTest::addColumn<bool>("ReadOnlyFile");
    QTest::newRow("read-only file") << true;
    QTest::newRow("a folder of that name") << false;
}

void TestExports::failuresAreToldAndNothingElse()
{
    QFETCH(bool, ReadOnlyFile);
    const QString Target = FOut->filePath(u"locked.html"_s);
    if (ReadOnlyFile) {
        TGuiTestEnvironment::WriteFile(Target, "keep");
        // Takes away the write permission, so the export may ask to overwrite but cannot open the
        // file for writing.
        QFile::setPermissions(Target, QFile::ReadOwner);
        // Some accounts, such as root on Unix, can write to the file regardless. The export would
        // then succeed, and the case would prove nothing.
        if (QFileInfo(Target).isWritable())
            QSKIP("running with rights that ignore the read-only flag");
    } else {
        // A folder takes the name instead: it exists, so the overwrite question still comes, but
        // it cannot be opened as a file.
        QVERIFY(QDir().mkpath(Target));
    }
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(true); // overwrite
    ExportGridToHtmlFile(FGrid.get(), u"x"_s);
    QCOMPARE(FAnswers->Texts().last(), QString(u"Failure exporting to the read-only/opening file"_s));
    if (ReadOnlyFile)
        QCOMPARE(ReadText(Target), QString(u"keep"_s));
    else
        QVERIFY(QFileInfo(Target).isDir());
    QCOMPARE(FAnswers->Requests.size(), 2); // the overwrite question and the failure, no open offer
}

void TestExports::excelExportWritesAWorkbook()
{
    FAnswers->ChooseFile(FOut->filePath(u"book"_s));
    FAnswers->Answer(false);
    ExportGridToExcelFile(FGrid.get(), u"1.0"_s);
    QFile Book(FOut->filePath(u"book.xls"_s));
    QVERIFY(Book.open(QIODevice::ReadOnly));
    // A compound file, as Excel 97-2003 workbooks are.
    QCOMPARE(Book.read(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
    // The file is new, so there is no overwrite question and the open offer is the only request.
    QCOMPARE(FAnswers->Requests.size(), 1);
    QCOMPARE(FAnswers->Requests[0].Kind, TDialogKind::dkOpenFile);
}

void TestExports::openOfferOpensTheFile()
{
    const QString Target = FOut->filePath(u"open.txt"_s);
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(true); // u"&Open"_s
    ExportGridToTextFile(FGrid.get(), u"x"_s);
    QCOMPARE(FEnv->VisitedLinks, QStringList({Target}));
    QCOMPARE(FAnswers->Requests.size(), 1); // the offer alone

    // Without a program to open it, the user is told where the file is.
    FAnswers->Clear();
    // Makes every attempt to open a link fail. The attempt is still recorded, and
    // FAnswers->Clear() does not touch that record, so the target is listed twice below.
    FEnv->LinksOpen = false;
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(true); // overwrite
    FAnswers->Answer(true); // u"&Open"_s
    ExportGridToTextFile(FGrid.get(), u"x"_s);
    QCOMPARE(FEnv->VisitedLinks, QStringList({Target, Target}));
    // The file remains from the first half, so the overwrite question comes first, then the open
    // offer, then the message that nothing could be started.
    QCOMPARE(FAnswers->Requests.size(), 3);
    QCOMPARE(FAnswers->Requests[2].Kind, TDialogKind::dkInfo);
    QCOMPARE(FAnswers->Requests[2].Info,
             u"No program could be started to open the file. Please open it by hand:\n"_s + Target);
}

// The type of the value decides how it is written: texts, dates and empty cells are quoted,
// numbers are not. From a number's format only the count of decimals is used; separators, plus
// signs, the percent sign and words are left out.
void TestExports::csvFields_data()
{
    QTest::addColumn<QVariant>("Value");
    QTest::addColumn<QString>("Format");
    QTest::addColumn<QByteArray>("Field");
    QTest::newRow("plain text") << QVariant(u"a b.py"_s) << QString() << QByteArray("\"a b.py\"");
    // Texts are quoted, so that a spreadsheet that takes quoted fields as text keeps them.
    QTest::newRow("name like a number") << QVariant(u"007"_s) << QString() << QByteArray("\"007\"");
    QTest::newRow("comma") << QVariant(u"a,b"_s) << QString() << QByteArray("\"a,b\"");
    QTest::newRow("quotes doubled") << QVariant(u"say \"hi\""_s) << QString() << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("lone quote") << QVariant(u"\""_s) << QString() << QByteArray("\"\"\"\"");
    QTest::newRow("line feed") << QVariant(u"a\nb"_s) << QString() << QByteArray("\"a\nb\"");
    QTest::newRow("carriage return") << QVariant(u"a\rb"_s) << QString() << QByteArray("\"a\rb\"");
    QTest::newRow("blanks kept") << QVariant(u" a "_s) << QString() << QByteArray("\" a \"");
    QTest::newRow("UTF-8") << QVariant(u"ü—€.py"_s) << QString()
                           << QByteArray("\"\xc3\xbc\xe2\x80\x94\xe2\x82\xac.py\"");
    QTest::newRow("empty cell") << QVariant() << QString() << QByteArray("\"\"");
    QTest::newRow("number as text") << QVariant(u"1,200"_s) << QString() << QByteArray("\"1,200\"");
    QTest::newRow("count") << QVariant(1234567) << u",0"_s << QByteArray("1234567");
    // Too large for 32 bits, so a writer that went through int would change it.
    QTest::newRow("large count") << QVariant(qint64(12345678901)) << u",0"_s << QByteArray("12345678901");
    QTest::newRow("ratio") << QVariant(12.5) << u",0.00%"_s << QByteArray("12.50");
    QTest::newRow("ratio rounded up") << QVariant(99.999) << u",0.00%"_s << QByteArray("100.00");
    QTest::newRow("ratio of thousands") << QVariant(1234.5) << u",0.00%"_s << QByteArray("1234.50");
    // Rounding to two decimals gives minus zero; the sign must go, so that the field is not
    // "-0.00".
    QTest::newRow("tiny negative") << QVariant(-0.001) << u",0.00%"_s << QByteArray("0.00");
    QTest::newRow("gain") << QVariant(1234) << u"+,0;-,0"_s << QByteArray("1234");
    QTest::newRow("loss") << QVariant(-1234) << u"+,0;-,0"_s << QByteArray("-1234");
    QTest::newRow("no change") << QVariant(0) << u"+0;-0"_s << QByteArray("0");
    QTest::newRow("words of the pattern") << QVariant(2) << u",0 files"_s << QByteArray("2");
    // Without a format the number is written in its short form, not with a fixed count of
    // decimals.
    QTest::newRow("double without pattern") << QVariant(0.1) << QString() << QByteArray("0.1");
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))) << QString()
                               << QByteArray("\"2026-03-01 09:05:07\"");
}

void TestExports::csvFields()
{
    QFETCH(QVariant, Value);
    QFETCH(QString, Format);
    QFETCH(QByteArray, Field);
    TReportTable Table;
    Table.Captions = QStringList({u"Name, full"_s, u"N"_s});
    // One row of two cells: the value under test, then a plain 1. The known second cell shows that
    // the field ends where it should, since a separator or quote that is written wrongly would
    // shift the ",1" after it.
    Table.Rows = {{{Value, Format}, {1, u",0"_s}}};
    // Filled in only to show that the writer leaves it out.
    Table.Footer = {{u"1 file"_s, QString()}, {1, u",0"_s}};
    const QString Target = FOut->filePath(u"f.csv"_s);
    QString Error;
    QVERIFY2(WriteCsvFile(Table, Target, &Error), qPrintable(Error));
    QFile F(Target);
    QVERIFY(F.open(QIODevice::ReadOnly));
    // The captions quoted like any text; no footer record.
    QCOMPARE(F.readAll(), "\"Name, full\",\"N\"\r\n" + Field + ",1\r\n");
}

void TestExports::csvHoldsTheGridsRows()
{
    const QString Target = FOut->filePath(u"r.csv"_s);
    TGuiTestEnvironment::WriteFile(Target, "old");
    // Hides the count time, so the expected records below have three fields instead of four.
    FGrid->Table()->horizontalHeader()->hideSection(3);
    // The old r.csv is met only after the extension is replaced, so the first answer is for the
    // overwrite question, although r.txt does not exist.
    FAnswers->ChooseFile(FOut->filePath(u"r.txt"_s)); // the extension becomes .csv
    FAnswers->Answer(true); // overwrite
    FAnswers->Answer(false); // do not open
    ExportGridToCsvFile(FGrid.get(), u"r"_s);
    QCOMPARE(FAnswers->FileRequests[0].Filter, QString(u"CSV Files(*.csv)|*.csv"_s));
    QFile F(Target);
    QVERIFY(F.open(QIODevice::ReadOnly));
    // The shown columns in the grid's row order; no byte order mark, no footer.
    QCOMPARE(F.readAll(),
             QByteArray("\"File Name\",\"Nominal Lines\",\"Ratio (%)\"\r\n"
                        "\"b <&> \"\"q\"\".py\",1200,12.50\r\n"
                        "\"a \xe2\x80\x94 \xc3\xbcn\xc3\xaf.py\",34,100.00\r\n"));
}

// The type chosen in the dialog completes a name without an image extension; a typed one wins.
void TestExports::chartImageByExtension_data()
{
    QTest::addColumn<QString>("Chosen");
    QTest::addColumn<int>("Type"); // PNG, SVG, BMP as the dialog lists them
    QTest::addColumn<QString>("Written");
    QTest::addColumn<QByteArray>("Magic");
    // The first bytes of each format. They show what was really written, whatever the file is
    // called.
    const QByteArray Png("\x89PNG\r\n\x1a\n"), Svg("<?xml"), Bmp("BM");
    QTest::newRow("no extension, PNG chosen") << "chart" << 0 << "chart.png" << Png;
    QTest::newRow("no extension, SVG chosen") << "chart" << 1 << "chart.svg" << Svg;
    QTest::newRow("no extension, BMP chosen") << "chart" << 2 << "chart.bmp" << Bmp;
    QTest::newRow("other extension, SVG chosen") << "chart.txt" << 1 << "chart.svg" << Svg;
    // Only the last extension counts: the dot inside "v1.0" does not hide the typed .png.
    QTest::newRow("png typed, SVG chosen") << "v1.0.png" << 1 << "v1.0.png" << Png;
    QTest::newRow("svg typed, PNG chosen") << "chart.svg" << 0 << "chart.svg" << Svg;
    QTest::newRow("bmp typed in upper case, SVG chosen") << "chart.BMP" << 1 << "chart.BMP" << Bmp;
}

void TestExports::chartImageByExtension()
{
    QFETCH(QString, Chosen);
    QFETCH(int, Type);
    QFETCH(QString, Written);
    QFETCH(QByteArray, Magic);
    QLabel Chart(u"chart"_s);
    Chart.resize(320, 200);
    Chart.show();
    FAnswers->ChooseFile(FOut->filePath(Chosen), Type);
    FAnswers->Answer(false);
    ExportChartToImageFile(&Chart, u"x"_s);
    // PNG is offered first.
    QCOMPARE(FAnswers->FileRequests[0].Filter,
             QString(u"PNG Images(*.png)|*.png|SVG Images(*.svg)|*.svg|Bitmap Files(*.bmp)|*.bmp"_s));
    // Exactly one file, under the expected name: no second picture in the chosen type is left
    // beside it.
    QCOMPARE(QDir(FOut->path()).entryList(QDir::Files), QStringList({Written}));
    QFile F(FOut->filePath(Written));
    QVERIFY(F.open(QIODevice::ReadOnly));
    const QByteArray Data = F.readAll();
    QVERIFY2(Data.startsWith(Magic), Data.left(16).toHex().constData());
    if (Magic.startsWith("<?xml")) {
        QDomDocument Doc;
        QVERIFY(Doc.setContent(Data));
        QCOMPARE(Doc.documentElement().tagName(), QString(u"svg"_s));
        // The SVG is measured in the widget's own units, so the screen's scale does not enter here
        // as it does for the bitmaps below.
        QCOMPARE(Doc.documentElement().attribute(u"viewBox"_s), QString(u"0 0 320 200"_s));
        QVERIFY(Data.contains("chart")); // the label's text, drawn as text
    } else {
        const QImage Image = QImage::fromData(Data);
        QVERIFY(!Image.isNull());
        // Bitmaps are drawn in device pixels: at a ratio of 2 the 320 x 200 label gives 640 x 400.
        QCOMPARE(Image.size(), QSize(320, 200) * Chart.devicePixelRatio());
    }
}

void TestExports::chartImageFailureIsTold()
{
    QLabel Chart(u"chart"_s);
    Chart.resize(320, 200);
    for (const QString &Ext : {u".png"_s, u".svg"_s, u".bmp"_s}) {
        // A folder that cannot be written: the picture's own failure text.
        FAnswers->Clear();
        // No answer is queued, since the file does not exist and a failed export makes no open
        // offer. The failure message must be the only text.
        FAnswers->ChooseFile(FOut->filePath(u"no/such/folder/chart"_s + Ext));
        ExportChartToImageFile(&Chart, u"x"_s);
        QCOMPARE(FAnswers->Texts(), QStringList({u"Failure exporting to the read-only file"_s}));
    }
}

void TestExports::reportTableFollowsScreenOrder()
{
    // Sorting by lines puts 34 before 1200, so the "a" row comes first, the reverse of the order
    // of insertion.
    FGrid->Table()->sortByColumn(1, Qt::AscendingOrder);
    // Moves the time column to the front of the screen only; its logical index stays 3. The table
    // must follow the visual order 3, 0, 1, 2.
    FGrid->Table()->horizontalHeader()->moveSection(3, 0);
    const TReportTable Table = GridToReportTable(FGrid.get());
    QCOMPARE(Table.Captions, QStringList({u"Count Time"_s, u"File Name"_s, u"Nominal Lines"_s, u"Ratio (%)"_s}));
    QCOMPARE(Table.Rows.size(), 2);
    QCOMPARE(Table.Rows[0][1].Value.toString(), QString(u"a — ünï.py"_s));
    // The cell carries the number itself with its format beside it, not a formatted text, so each
    // writer can decide how to show it.
    QCOMPARE(Table.Rows[0][2].Value.typeId(), int(QMetaType::Int));
    QCOMPARE(Table.Rows[0][2].Format, QString(u",0"_s));
    QCOMPARE(Table.Footer.size(), 4);
    // The time column has no footer, yet it keeps an empty cell, so that the footer stays in line
    // with the captions.
    QVERIFY(!Table.Footer[0].Value.isValid());
    // The footer holds the count and its format apart; CellText() joins them, 2 with ",0 files"
    // giving "2 files".
    QCOMPARE(TReportTable::CellText(Table.Footer[1]), QString(u"2 files"_s));
    QCOMPARE(Table.Footer[2].Value.toDouble(), 1234.0);
}

// Grids and labels are widgets and need a full application object, which this macro creates before
// the first test; the guiless variant would not do.
QTEST_MAIN(TestExports)
#include "tst_Exports.moc"
