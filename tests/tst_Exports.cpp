// Exports of a grid: choosing the file, overwrite and failure rules, the open offer, and what
// the HTML and text writers put in the file.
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

namespace {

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

QString ReadText(const QString &AFileName)
{
    QFile F(AFileName);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

} // namespace

class TestExports : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiTestEnvironment> FEnv;
    std::unique_ptr<TDialogAnswers> FAnswers;
    std::unique_ptr<QTemporaryDir> FOut;
    TRowList FList;
    std::unique_ptr<TGridView> FGrid;
    std::unique_ptr<TRowDataSource> FSource;

private Q_SLOTS:
    void init()
    {
        FEnv = std::make_unique<TGuiTestEnvironment>();
        FAnswers = std::make_unique<TDialogAnswers>();
        FOut = std::make_unique<QTemporaryDir>();
        FGrid = std::make_unique<TGridView>();
        FGrid->resize(600, 300);
        FGrid->AddColumn("colName", "File Name");
        FGrid->AddColumn("colLines", "Nominal Lines", ",0");
        FGrid->AddColumn("colRatio", "Ratio (%)", ",0.00%");
        FGrid->AddColumn("colTime", "Count Time");
        FSource = std::make_unique<TRowDataSource>(FList);
        FGrid->SetDataSource(FSource.get());
        FGrid->SetSortingEnabled(true);
        FGrid->SetFooterVisible(true);
        AddCountFooter(FGrid.get(), ",0 files", 0);
        AddSumFooter(FGrid.get(), ",0", 1);
        AddEmptyFooter(FGrid.get(), 2);
        FList.Add(new TRow{"b <&> \"q\".py", 1200, 12.5, QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))});
        FList.Add(new TRow{"a — ünï.py", 34, 100, QDateTime()});
        FGrid->SetFooterText(2, "25.00%");
    }
    void cleanup()
    {
        QVERIFY2(FAnswers->Unexpected.isEmpty(), qPrintable(FAnswers->Unexpected.join(" | ")));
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
    void chartBitmapHasTheWidgetsSize();
    void reportTableFollowsScreenOrder();
};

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
    QTest::newRow("dots in name") << "v1.2.report.html"
                                  << "v1.2.report.xls";
}

void TestExports::selectExportFileNames()
{
    QFETCH(QString, Chosen);
    QFETCH(QString, Expected);
    FAnswers->ChooseFile(FOut->filePath(Chosen));
    QCOMPARE(SelectExportFile("Excel Files(*.xls)|*.xls", ".xls", "1.0"), FOut->filePath(Expected));
    QCOMPARE(FAnswers->FileRequests[0].Filter, QString("Excel Files(*.xls)|*.xls"));
    QCOMPARE(FAnswers->FileRequests[0].DefaultName, QString("1.0"));
    QVERIFY(FAnswers->FileRequests[0].DefaultExt.isEmpty());
    FAnswers->ChooseFile(QString());
    QCOMPARE(SelectExportFile("Excel Files(*.xls)|*.xls", ".xls", "1.0"), QString());
}

void TestExports::existingFileAsksBeforeOverwrite()
{
    const QString Target = FOut->filePath("report.txt");
    TGuiTestEnvironment::WriteFile(Target, "old");
    FAnswers->ChooseFile(FOut->filePath("report"));
    FAnswers->Answer(false);
    ExportGridToTextFile(FGrid.get(), "x");
    QCOMPARE(ReadText(Target), QString("old"));
    QCOMPARE(FAnswers->Texts(), QStringList({"File [report.txt] exists. Overwrite?"}));
    QCOMPARE(FAnswers->Requests[0].OKCaption, QString("&Yes"));
    QCOMPARE(FAnswers->Requests[0].CancelCaption, QString("&No"));

    FAnswers->Clear();
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(true); // overwrite
    FAnswers->Answer(false); // do not open
    ExportGridToTextFile(FGrid.get(), "x");
    QVERIFY(ReadText(Target).startsWith("File Name"));
    QCOMPARE(FAnswers->Requests.size(), 2);
    QCOMPARE(FAnswers->Requests[1].Kind, TDialogKind::dkOpenFile);
    QVERIFY(FEnv->VisitedLinks.isEmpty());
}

void TestExports::htmlHoldsTheGridAsShown()
{
    const QString Target = FOut->filePath("r.html");
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(false);
    ExportGridToHtmlFile(FGrid.get(), "r");
    QDomDocument Doc;
    // The page is well-formed markup apart from its doctype line.
    QString Html = ReadText(Target);
    Html.remove(QRegularExpression("<!DOCTYPE[^>]*>"));
    Html.replace("<meta charset=\"utf-8\">", "<meta charset=\"utf-8\"/>");
    QVERIFY2(Doc.setContent(Html), qPrintable(Html.left(300)));
    const QDomNodeList Headers = Doc.elementsByTagName("th");
    QCOMPARE(Headers.count(), 4);
    QCOMPARE(Headers.at(1).toElement().text(), QString("Nominal Lines"));
    const QDomNodeList Cells = Doc.elementsByTagName("td");
    QCOMPARE(Cells.count(), 12);
    QCOMPARE(Cells.at(0).toElement().text(), QString("b <&> \"q\".py"));
    QCOMPARE(Cells.at(1).toElement().text(), QString("1,200"));
    QCOMPARE(Cells.at(2).toElement().text(), QString("12.50%"));
    QCOMPARE(Cells.at(3).toElement().text(), QString("2026-03-01 09:05:07"));
    QCOMPARE(Cells.at(4).toElement().text(), QString("a — ünï.py"));
    QCOMPARE(Cells.at(7).toElement().text(), QString());
    QCOMPARE(Cells.at(8).toElement().text(), QString("2 files"));
    QCOMPARE(Cells.at(9).toElement().text(), QString("1,234"));
    QCOMPARE(Cells.at(10).toElement().text(), QString("25.00%"));
}

void TestExports::textLinesUp()
{
    const QString Target = FOut->filePath("r.txt");
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(false);
    ExportGridToTextFile(FGrid.get(), "r");
    const QStringList Lines = ReadText(Target).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(Lines.size(), 4);
    QVERIFY(Lines[0].startsWith("File Name"));
    QVERIFY(Lines[1].contains("1,200") && Lines[1].contains("12.50%"));
    QVERIFY(Lines[3].contains("2 files") && Lines[3].contains("25.00%"));
    // Columns start at the same place on every line.
    const qsizetype Second = Lines[0].indexOf("Nominal Lines");
    QCOMPARE(Lines[1].at(Second - 1), QChar(u' '));
    QCOMPARE(Lines[1].at(Second - 2), QChar(u' '));
    QVERIFY(Lines[2].startsWith("a — ünï.py"));
    const qsizetype Ratio = Lines[0].indexOf("Ratio (%)");
    QCOMPARE(Lines[1].indexOf("12.50%") + 6, Lines[2].indexOf("100.00%") + 7);
    QVERIFY(Lines[1].indexOf("12.50%") >= Ratio);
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
    const QString Target = FOut->filePath("locked.html");
    if (ReadOnlyFile) {
        TGuiTestEnvironment::WriteFile(Target, "keep");
        QFile::setPermissions(Target, QFile::ReadOwner);
        if (QFileInfo(Target).isWritable())
            QSKIP("running with rights that ignore the read-only flag");
    } else {
        QVERIFY(QDir().mkpath(Target));
    }
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(true); // overwrite
    ExportGridToHtmlFile(FGrid.get(), "x");
    QCOMPARE(FAnswers->Texts().last(), QString("Failure exporting to the read-only/opening file"));
    if (ReadOnlyFile)
        QCOMPARE(ReadText(Target), QString("keep"));
    else
        QVERIFY(QFileInfo(Target).isDir());
    QCOMPARE(FAnswers->Requests.size(), 2); // the overwrite question and the failure, no open offer
}

void TestExports::excelExportWritesAWorkbook()
{
    FAnswers->ChooseFile(FOut->filePath("book"));
    FAnswers->Answer(false);
    ExportGridToExcelFile(FGrid.get(), "1.0");
    QFile Book(FOut->filePath("book.xls"));
    QVERIFY(Book.open(QIODevice::ReadOnly));
    // A compound file, as Excel 97-2003 workbooks are.
    QCOMPARE(Book.read(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
    QCOMPARE(FAnswers->Requests.size(), 1);
    QCOMPARE(FAnswers->Requests[0].Kind, TDialogKind::dkOpenFile);
}

void TestExports::openOfferOpensTheFile()
{
    const QString Target = FOut->filePath("open.txt");
    FAnswers->ChooseFile(Target);
    FAnswers->Answer(true); // "&Open"
    ExportGridToTextFile(FGrid.get(), "x");
    QCOMPARE(FEnv->VisitedLinks, QStringList({Target}));
}

void TestExports::chartBitmapHasTheWidgetsSize()
{
    QLabel Chart("chart");
    Chart.resize(320, 200);
    Chart.show();
    const QString Target = FOut->filePath("chart.bmp");
    FAnswers->ChooseFile(FOut->filePath("chart"));
    FAnswers->Answer(false);
    ExportChartToBitmapFile(&Chart, "x");
    QCOMPARE(FAnswers->FileRequests[0].Filter, QString("Bitmap Files(*.bmp)|*.bmp"));
    QImage Image(Target);
    QVERIFY(!Image.isNull());
    QCOMPARE(Image.size(), QSize(320, 200) * Chart.devicePixelRatio());

    // A folder that cannot be written: the bitmap's own failure text.
    FAnswers->Clear();
    FAnswers->ChooseFile(FOut->filePath("no/such/folder/chart.bmp"));
    ExportChartToBitmapFile(&Chart, "x");
    QCOMPARE(FAnswers->Texts(), QStringList({"Failure exporting to the read-only file"}));
}

void TestExports::reportTableFollowsScreenOrder()
{
    FGrid->Table()->sortByColumn(1, Qt::AscendingOrder);
    FGrid->Table()->horizontalHeader()->moveSection(3, 0);
    const TReportTable Table = GridToReportTable(FGrid.get());
    QCOMPARE(Table.Captions, QStringList({"Count Time", "File Name", "Nominal Lines", "Ratio (%)"}));
    QCOMPARE(Table.Rows.size(), 2);
    QCOMPARE(Table.Rows[0][1].Value.toString(), QString("a — ünï.py"));
    QCOMPARE(Table.Rows[0][2].Value.typeId(), int(QMetaType::Int));
    QCOMPARE(Table.Rows[0][2].Format, QString(",0"));
    QCOMPARE(Table.Footer.size(), 4);
    QVERIFY(!Table.Footer[0].Value.isValid());
    QCOMPARE(TReportTable::CellText(Table.Footer[1]), QString("2 files"));
    QCOMPARE(Table.Footer[2].Value.toDouble(), 1234.0);
}

QTEST_MAIN(TestExports)
#include "tst_Exports.moc"
