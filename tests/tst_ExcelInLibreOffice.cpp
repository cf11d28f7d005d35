// The command line's .xls reports opened by a real spreadsheet program: LibreOffice converts each
// workbook to CSV, and every cell must show what the same report gives as JSON. Numbers are read
// back as LibreOffice shows them with the cell's number format (thousands separators, signs,
// decimals, the words after a count), so a wrong value, a wrong format or a wrong cell type all
// show. The exports: the four reports of a small project, the same of a project named and
// commented in accented, CJK and emoji text, and a version of a few thousand files. The .csv
// exports of the same reports are opened the same way: LibreOffice must read the same cells from
// them, with plain numbers and no footer row.
#include "ReportColumnsUtils.h"
#include "TestCliUtils.h"
#include "TestFolderUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What a column shows, and so how its CSV text is read back.
enum class TShown {
    Empty, // no cell
    Text, // a string, as it is (a JSON null: no cell)
    YesNo, // a JSON bool as "Yes" or "No"
    Count, // ",0"
    Ratio, // ",0.00%", the value a percentage already
    Change, // "+,0;-,0"
    Increment, // "+0;-0"
    Files, // ",0 files"
    Versions, // ",0 Version(s)"
};

struct TColumn
{
    const char *Key; // in the JSON object of the row; ignored for Empty
    TShown Shown;
};

// How a number is written by its number format.
struct TNumberShape
{
    bool Signed; // "+" for zero and above, "-" below
    bool Thousands;
    int Decimals;
    QString Suffix;
};

TNumberShape ShapeOf(TShown AShown)
{
    switch (AShown) {
    case TShown::Ratio: return {false, true, 2, u"%"_s};
    case TShown::Change: return {true, true, 0, QString()};
    case TShown::Increment: return {true, false, 0, QString()};
    case TShown::Files: return {false, true, 0, u" files"_s};
    case TShown::Versions: return {false, true, 0, u" Version(s)"_s};
    default: return {false, true, 0, QString()};
    }
}

// Empty when the CSV text ACsv shows AValue as AShown says (APlain: as a plain number, as a CSV
// export writes it); else what is wrong.
QString Mismatch(const QString &ACsv, const QJsonValue &AValue, TShown AShown, bool APlain)
{
    const auto Expect = [&](const QString &AText) {
        return ACsv == AText ? QString() : u"expected \"%1\""_s.arg(AText);
    };
    switch (AShown) {
    case TShown::Empty: return Expect(QString());
    case TShown::Text: {
        // A CSV export marks a text that a spreadsheet would take for a formula.
        const QString Text = AValue.isNull() ? QString() : AValue.toString();
        const bool Marked = APlain && !Text.isEmpty() && u"=+-@\t\r"_s.contains(Text.front());
        return Expect(Marked ? u'\'' + Text : Text);
    }
    case TShown::YesNo:
        if (!AValue.isBool())
            return u"no boolean in the JSON"_s;
        return Expect(AValue.toBool() ? u"Yes"_s : u"No"_s);
    default: break;
    }
    if (AValue.isNull()) // a ratio of a version without lines
        return Expect(QString());
    if (!AValue.isDouble())
        return u"no number in the JSON"_s;
    const double Value = AValue.toDouble();
    if (APlain) {
        // A CSV export holds numbers without separators, signs or words; a ratio has two decimals.
        bool Ok = false;
        const double Shown = ACsv.toDouble(&Ok);
        const double Tolerance = AShown == TShown::Ratio ? 0.005 + 1e-9 : 0.0;
        if (!Ok || std::abs(Shown - Value) > Tolerance)
            return u"expected the plain number %1"_s.arg(Value, 0, 'g', 17);
        return QString();
    }
    const TNumberShape Shape = ShapeOf(AShown);
    const QString Digits = Shape.Thousands ? u"\\d{1,3}(?:,\\d{3})*"_s : u"\\d+"_s;
    const QRegularExpression Form(
        u"^(?<sign>%1)(?:%2)%3%4$"_s.arg(Shape.Signed ? u"[+-]"_s : u"-?"_s, Digits,
                                         Shape.Decimals > 0 ? u"\\.\\d{%1}"_s.arg(Shape.Decimals) : QString(),
                                         QRegularExpression::escape(Shape.Suffix)));
    const QRegularExpressionMatch Match = Form.match(ACsv);
    if (!Match.hasMatch())
        return u"not in the column's number format, for %1"_s.arg(Value);
    if (Shape.Signed && Match.captured(u"sign"_s) != (Value < 0 ? u"-"_s : u"+"_s))
        return u"the wrong sign, for %1"_s.arg(Value);
    QString Plain = ACsv.left(ACsv.size() - Shape.Suffix.size());
    Plain.remove(u',').remove(u'+');
    bool Ok = false;
    const double Shown = Plain.toDouble(&Ok);
    // What the format rounds away: half a unit of its last decimal.
    const double Tolerance = 0.5 * std::pow(10.0, -Shape.Decimals) + 1e-9;
    if (!Ok || std::abs(Shown - Value) > (Shape.Decimals > 0 ? Tolerance : 0.0))
        return u"expected %1"_s.arg(Value, 0, 'g', 17);
    return QString();
}

// The rows of a CSV file in LibreOffice's dialect: "," between fields, '"' around a field holding
// a separator, a quote or a line break, a quote inside doubled.
QList<QStringList> ParseCsv(const QString &AText)
{
    QList<QStringList> Rows;
    QStringList Row;
    QString Field;
    bool Quoted = false;
    for (qsizetype I = 0; I < AText.size(); ++I) {
        const QChar C = AText[I];
        if (Quoted) {
            if (C == u'"' && I + 1 < AText.size() && AText[I + 1] == u'"') {
                Field += u'"';
                ++I;
            } else if (C == u'"') {
                Quoted = false;
            } else {
                Field += C;
            }
        } else if (C == u'"') {
            Quoted = true;
        } else if (C == u',') {
            Row << Field;
            Field.clear();
        } else if (C == u'\n' || C == u'\r') {
            if (C == u'\r' && I + 1 < AText.size() && AText[I + 1] == u'\n')
                ++I;
            Rows << (Row << Field);
            Row.clear();
            Field.clear();
        } else {
            Field += C;
        }
    }
    if (!Row.isEmpty() || !Field.isEmpty())
        Rows << (Row << Field);
    return Rows;
}

// Python lines of each kind the count tells apart.
QByteArray Python(int ACode, int AComments = 0, int AToDos = 0, int ABlanks = 0, int AMixed = 0)
{
    return QByteArray("x = 1\n").repeated(ACode) + QByteArray("# note\n").repeated(AComments)
        + QByteArray("#TODO: more\n").repeated(AToDos) + QByteArray("\n").repeated(ABlanks)
        + QByteArray("y = 2  # why\n").repeated(AMixed);
}

// One export: the report's arguments on one of the data folders.
struct TExport
{
    QString Data;
    QStringList Arguments;
};

} // namespace

class TestExcelInLibreOffice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QHash<QString, TExport> FExports; // by the name of the file, without its extension
    QHash<QString, QByteArray> FCsv; // LibreOffice's CSV of each export, by the same name
    QHash<QString, QByteArray> FCsvOfCsv; // the same for the .csv exports, read by LibreOffice

    TRun Run(const QString &AData, const QStringList &AArguments)
    {
        return RunCli(QStringList{u"--data-folder"_s, AData} + AArguments, FTemp.path());
    }

    // A data folder with one project on the folder Src beside it; returns both.
    QPair<QString, QString> NewProject(const QString &AName, const QString &AFolder)
    {
        const QString Root = FTemp.filePath(AFolder);
        const QString Data = Root + u"/data"_s, Src = Root + u"/src"_s;
        if (!QDir().mkpath(Src) || !Ok(Run(Data, {u"project"_s, u"new"_s, AName, Src})))
            qFatal("cannot make the project %s", qPrintable(AName));
        return {Data, Src};
    }

    void Recount(const QString &AData, const QString &AName, const QString &AComment = QString())
    {
        QStringList Arguments{u"recount"_s, u"--force"_s, u"--name"_s, AName};
        if (!AComment.isEmpty())
            Arguments << u"--comment"_s << AComment;
        QVERIFY(Ok(Run(AData, Arguments)));
    }

    void AddExports(const QString &APrefix, const QString &AData, const QStringList &AKinds)
    {
        for (const QString &Kind : AKinds)
            FExports.insert(APrefix + u'-' + Kind, {AData, {Kind}});
    }

    // LibreOffice's program, where Debian puts it when PATH has none.
    static QString Soffice()
    {
        for (const QString &Name : {u"soffice"_s, u"libreoffice"_s}) {
            QString Found = QStandardPaths::findExecutable(Name);
            if (Found.isEmpty())
                Found = QStandardPaths::findExecutable(Name, {u"/usr/bin"_s, u"/usr/lib/libreoffice/program"_s});
            if (!Found.isEmpty())
                return Found;
        }
        return QString();
    }

    void Convert(const QString &AProgram, const QStringList &AFiles, const QString &AOut, const QString &AInFilter);

private Q_SLOTS:
    void initTestCase();
    void exports_data();
    void exports();
    void formulasStayText();
};

void TestExcelInLibreOffice::initTestCase()
{
    QVERIFY(FTemp.isValid());
    // Not a skip: the test set-up installs it, so its absence is a fault of the machine.
    const QString Program = Soffice();
    if (Program.isEmpty())
        QFAIL("LibreOffice's soffice is needed to open the .xls exports: install libreoffice-calc-nogui "
              "(scripts/test.sh does)");

    const QStringList All{u"files"_s, u"compare"_s, u"versions"_s, u"increments"_s};

    // Counts past a thousand for the separators, changes either way, files that come and go,
    // ratios that need rounding, a version name that looks like a number and a comment that
    // needs quoting in CSV.
    const auto [Small, SmallSrc] = NewProject(u"Small"_s, u"small"_s);
    WriteTestFile(SmallSrc + u"/a.py"_s, Python(10, 2, 1, 3, 1));
    WriteTestFile(SmallSrc + u"/b.py"_s, Python(5));
    WriteTestFile(SmallSrc + u"/lib/gone.py"_s, Python(1, 1, 0, 1));
    Recount(Small, u"first"_s, u"the start"_s);
    WriteTestFile(SmallSrc + u"/a.py"_s, Python(1210, 2, 1, 3, 1));
    QVERIFY(QFile::remove(SmallSrc + u"/lib/gone.py"_s));
    WriteTestFile(SmallSrc + u"/lib/new.py"_s, Python(0, 0, 0, 0, 7));
    Recount(Small, u"007"_s, u"said \"hi\", then\nleft"_s);
    WriteTestFile(SmallSrc + u"/a.py"_s, Python(3));
    Recount(Small, u"=1+1"_s, u"=HYPERLINK(\"http://example.com\";\"x\")"_s);
    AddExports(u"small"_s, Small, All);
    FExports[u"small-files"_s].Arguments << u"007"_s; // the version with counts past a thousand

    const auto [Intl, IntlSrc] = NewProject(u"Überblick 日本 🚀"_s, u"intl"_s);
    WriteTestFile(IntlSrc + u"/café.py"_s, Python(3, 1));
    WriteTestFile(IntlSrc + u"/日本語/ファイル.py"_s, Python(2, 0, 1));
    Recount(Intl, u"Version à é"_s, u"naïve — 中文注释 😀"_s);
    WriteTestFile(IntlSrc + u"/emoji 🎉.py"_s, Python(4, 0, 0, 1));
    WriteTestFile(IntlSrc + u"/café.py"_s, Python(5, 1));
    Recount(Intl, u"版本 二 🚀"_s, u"Ελληνικά, עברית"_s);
    AddExports(u"intl"_s, Intl, All);

    // Enough strings for the shared string table to run over many records; an emoji now and
    // then lands a surrogate pair near some of the record boundaries.
    const auto [Large, LargeSrc] = NewProject(u"Large"_s, u"large"_s);
    for (int I = 0; I < 3000; ++I)
        WriteTestFile(LargeSrc + u"/pkg%1/module_%2%3.py"_s.arg(I % 20).arg(I).arg(I % 7 == 0 ? u"_🧩"_s : QString()),
                      Python(1 + I % 13, I % 3, I % 2, I % 4));
    Recount(Large, u"big"_s);
    AddExports(u"large"_s, Large, {u"files"_s});

    for (const QString &Extension : {u"xls"_s, u"csv"_s}) {
        QStringList Files;
        for (auto It = FExports.cbegin(); It != FExports.cend(); ++It) {
            const QString File = FTemp.filePath(Extension + u'/' + It.key() + u'.' + Extension);
            QVERIFY(QDir().mkpath(QFileInfo(File).path()));
            QVERIFY2(Ok(Run(It->Data, It->Arguments + QStringList{u"--output"_s, File})), qPrintable(It.key()));
            Files << File;
        }
        const QString Out = FTemp.filePath(Extension + u"-read"_s);
        // A CSV is read as UTF-8 with "," and '"', as the export writes it; quoted fields are text.
        Convert(Program, Files, Out, Extension == u"csv" ? u"CSV:44,34,76,1,,1033,true"_s : QString());
        for (auto It = FExports.cbegin(); It != FExports.cend(); ++It) {
            QFile Csv(Out + u'/' + It.key() + u".csv"_s);
            QVERIFY2(Csv.open(QIODevice::ReadOnly), qPrintable(u"no CSV of %1.%2"_s.arg(It.key(), Extension)));
            (Extension == u"xls" ? FCsv : FCsvOfCsv).insert(It.key(), Csv.readAll());
        }
    }
}

// All the files in one start: LibreOffice takes seconds to start. Its own throwaway profile keeps
// it away from the user's; UTF-8, cells as shown.
void TestExcelInLibreOffice::Convert(const QString &AProgram, const QStringList &AFiles, const QString &AOut,
                                     const QString &AInFilter)
{
    QProcess Process;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    Process.setProcessEnvironment(Env);
    Process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList Arguments{
        u"-env:UserInstallation=%1"_s.arg(QUrl::fromLocalFile(FTemp.filePath(u"profile"_s)).toString()),
        u"--headless"_s, u"--norestore"_s};
    if (!AInFilter.isEmpty())
        Arguments << u"--infilter=%1"_s.arg(AInFilter);
    Arguments << u"--convert-to"_s << u"csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true"_s
              << u"--outdir"_s << AOut;
    Process.start(AProgram, Arguments + AFiles);
    QVERIFY2(Process.waitForStarted(), qPrintable(Process.errorString()));
    if (!Process.waitForFinished(240000)) {
        Process.kill();
        Process.waitForFinished();
        QFAIL("LibreOffice did not finish converting within four minutes");
    }
    const QByteArray Said = Process.readAll();
    QVERIFY2(Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0, Said.constData());
}

void TestExcelInLibreOffice::exports_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<bool>("Csv");
    for (const bool Csv : {false, true})
        for (const char *Name : {"small-files", "small-compare", "small-versions", "small-increments", "intl-files",
                                 "intl-compare", "intl-versions", "intl-increments", "large-files"})
            QTest::addRow("%s.%s", Name, Csv ? "csv" : "xls") << QString::fromLatin1(Name) << Csv;
}

void TestExcelInLibreOffice::exports()
{
    QFETCH(QString, Name);
    QFETCH(bool, Csv);
    const QHash<QString, QByteArray> &Read = Csv ? FCsvOfCsv : FCsv;
    QVERIFY(Read.contains(Name));
    const TExport &Export = FExports[Name];
    const QString Kind = Export.Arguments.front();

    const TRun R = Run(Export.Data, Export.Arguments + QStringList{u"--json"_s});
    QVERIFY(Ok(R));
    const QJsonObject Json = QJsonDocument::fromJson(R.Out).object();

    // The columns of each report, and of its footer, in the workbook's order.
    using S = TShown;
    QList<TColumn> Columns, FooterColumns;
    QJsonArray Items;
    QJsonObject Footer;
    QList<TReportColumn> Report;
    if (Kind == u"files") {
        Items = Json[u"files"_s].toArray();
        Footer = Json[u"footer"_s].toObject();
        Report = CodeLineReportColumns();
        Columns = {{"DisplayName", S::Text}, {"LangName", S::Text}, {"NominalLines", S::Count}};
        FooterColumns = {{"FileNumber", S::Files}, {"", S::Empty}, {"NominalLines", S::Count}};
        for (const auto &[Lines, Ratio] :
             QList<QPair<const char *, const char *>>{{"SourceLines", "SourceLinesRatio"},
                                                      {"CommentLines", "CommentLinesRatio"},
                                                      {"ToDoLines", "ToDoLinesRatio"},
                                                      {"BlankLines", "BlankLinesRatio"},
                                                      {"MixedLines", "MixedLinesRatio"}}) {
            Columns << TColumn{Lines, S::Count} << TColumn{Ratio, S::Ratio};
            FooterColumns << TColumn{Lines, S::Count} << TColumn{Ratio, S::Ratio};
        }
    } else if (Kind == u"compare") {
        Items = Json[u"rows"_s].toArray();
        Footer = Json[u"footer"_s].toObject();
        Report = VersionCompareReportColumns();
        Columns = {{"FileName", S::Text}};
        FooterColumns = {{"FileNumber", S::Files}};
        for (const auto &[Lines, Change] : QList<QPair<const char *, const char *>>{{"NominalLines", "NominalCompare"},
                                                                                    {"SourceLines", "SourceCompare"},
                                                                                    {"CommentLines", "CommentCompare"},
                                                                                    {"ToDoLines", "ToDoCompare"},
                                                                                    {"BlankLines", "BlankCompare"},
                                                                                    {"MixedLines", "MixedCompare"}}) {
            Columns << TColumn{Lines, S::Count} << TColumn{Change, S::Change};
            FooterColumns << TColumn{"", S::Empty} << TColumn{Change, S::Change};
        }
        Columns << TColumn{"IsModified", S::YesNo};
        FooterColumns << TColumn{"", S::Empty};
    } else if (Kind == u"versions") {
        Items = Json[u"versions"_s].toArray();
        Footer = {{u"Count"_s, Items.size()}};
        Report = VersionCommentsColumns();
        Columns = {{"CountTime", S::Text}, {"Name", S::Text}, {"Comment", S::Text}};
        FooterColumns = {{"Count", S::Versions}, {"", S::Empty}, {"", S::Empty}};
    } else {
        QCOMPARE(Kind, u"increments"_s);
        Items = Json[u"increments"_s].toArray();
        Footer = {{u"Count"_s, Items.size()}};
        Report = VersionIncrementalReportColumns();
        Columns = {{"Name", S::Text}};
        for (const char *Key :
             {"NominalLines", "SourceLines", "CommentLines", "ToDoLines", "BlankLines", "MixedLines", "FileNumber"})
            Columns << TColumn{Key, S::Increment};
        Columns << TColumn{"CountTime", S::Text} << TColumn{"Comment", S::Text};
        FooterColumns = {{"Count", S::Versions}};
        while (FooterColumns.size() < Columns.size())
            FooterColumns << TColumn{"", S::Empty};
    }
    QVERIFY(!Items.isEmpty());
    QCOMPARE(Columns.size(), Report.size());
    QCOMPARE(FooterColumns.size(), Report.size());

    // Read as UTF-8: a byte sequence that is not UTF-8 fails here, before any cell is compared.
    QByteArray Bytes = Read[Name];
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes.remove(0, 3);
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Text = Utf8.decode(Bytes);
    QVERIFY2(!Utf8.hasError(), "the CSV is not UTF-8");
    const QList<QStringList> Sheet = ParseCsv(Text);

    // The workbook has a footer row; a CSV export has none.
    QCOMPARE(Sheet.size(), 1 + Items.size() + (Csv ? 0 : 1));
    QStringList Captions;
    for (const TReportColumn &C : std::as_const(Report))
        Captions << C.Caption;
    QCOMPARE(Sheet.front(), Captions);
    for (qsizetype Row = 1; Row < Sheet.size(); ++Row) {
        const bool IsFooter = !Csv && Row == Sheet.size() - 1;
        const QJsonObject Object = IsFooter ? Footer : Items[Row - 1].toObject();
        const QList<TColumn> &Spec = IsFooter ? FooterColumns : Columns;
        QVERIFY2(Sheet[Row].size() == Spec.size(),
                 qPrintable(u"row %1 has %2 cells: %3"_s.arg(Row).arg(Sheet[Row].size()).arg(Sheet[Row].join(u'|'))));
        for (qsizetype C = 0; C < Spec.size(); ++C) {
            const QString Key = QString::fromLatin1(Spec[C].Key);
            QVERIFY2(Spec[C].Shown == S::Empty || Object.contains(Key), qPrintable(u"no %1 in the JSON"_s.arg(Key)));
            const QString Problem = Mismatch(Sheet[Row][C], Object[Key], Spec[C].Shown, Csv);
            QVERIFY2(
                Problem.isEmpty(),
                qPrintable(u"row %1, column \"%2\": \"%3\": %4"_s.arg(Row).arg(Captions[C], Sheet[Row][C], Problem)));
        }
    }
}

// Opened as a user opens it, quoted fields not forced to text: a version name or commit subject
// that reads as a formula still shows as the text it is, not as what the formula gives.
void TestExcelInLibreOffice::formulasStayText()
{
    const QString Out = FTemp.filePath(u"csv-opened"_s);
    Convert(Soffice(), {FTemp.filePath(u"csv/small-versions.csv"_s)}, Out, u"CSV:44,34,76,1,,1033,false"_s);
    QFile Csv(Out + u"/small-versions.csv"_s);
    QVERIFY(Csv.open(QIODevice::ReadOnly));
    QStringList Names, Comments;
    for (const QStringList &Row : ParseCsv(QString::fromUtf8(Csv.readAll())).mid(1)) {
        Names << Row.value(1); // after the count time
        Comments << Row.value(Row.size() - 1);
    }
    QVERIFY2(Names.contains(u"'=1+1"_s), qPrintable(Names.join(u'|')));
    QVERIFY2(Comments.contains(u"'=HYPERLINK(\"http://example.com\";\"x\")"_s), qPrintable(Comments.join(u'|')));
}

QTEST_GUILESS_MAIN(TestExcelInLibreOffice)
#include "tst_ExcelInLibreOffice.moc"
