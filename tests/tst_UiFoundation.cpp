// The shared pieces of the desktop program: message dialogs, form helpers, the grid with its
// footers and data source, column widths in the settings file, and the count's two windows.
#include "ConfirmDialogFrm.h"
#include "CountCompleteFrm.h"
#include "CountingFrm.h"
#include "CustomDataSourceClasses.h"
#include "EditUtils.h"
#include "FormUtils.h"
#include "GridUtils.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "InfoDialogFrm.h"
#include "IniFile.h"
#include "OpenFileConfirmFrm.h"
#include "SettingsUtils.h"
#include "SingleInstanceUtils.h"
#include "StoreFailureFrm.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A record with three plain values, enough to exercise a list, a data source and a grid without
// the program's own record types.
struct TRow
{
    QString Name;
    int Lines = 0;
    double Ratio = 0;
    // Copies by plain assignment, so the target shares nothing with the source that a later change
    // could reach.
    void Clone(const TRow &ASource) { *this = ASource; }
};
using TRowList = TOwnedList<TRow>;

// Maps column numbers to record fields. The numbers must follow the order in which the tests add
// columns to the grid: name, lines, ratio. The inherited constructor takes the list, which the
// tests declare first so that it outlives the source.
class TRowDataSource : public TListDataSource<TRowList>
{
public:
    using TListDataSource::TListDataSource;
    QVariant GetValue(int ARecordIndex, int AColumn) const override
    {
        // ARecordIndex is the position in the list, not the row shown; once the grid is sorted the
        // two differ.
        const TRow *Row = FRecords.Items(ARecordIndex);
        switch (AColumn) {
        case 0: return Row->Name;
        case 1: return Row->Lines;
        case 2: return Row->Ratio;
        // An invalid QVariant is how a Qt model says that there is no data for a column.
        default: return QVariant();
        }
    }
};

// Hands back a unique_ptr because the list takes over ownership of what is added to it.
std::unique_ptr<TRow> Row(const QString &AName, int ALines, double ARatio)
{
    return std::make_unique<TRow>(TRow{AName, ALines, ARatio});
}

} // namespace

class TestUiFoundation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confirmDialogButtons_data();
    void confirmDialogButtons();
    void infoDialog_data();
    void infoDialog();
    void questionBoxes_data();
    void questionBoxes();
    void openFileConfirmTexts();
    void formHelpers();
    void gridFormatsAndFooters();
    void gridReloadsOnceAndKeepsFocus();
    void columnWidths();
    void countingWindow_data();
    void countingWindow();
    void failedCountStoresNothing();
    void completionDialogNameRules();
    void secondInstanceRaisesFirst();
};

void TestUiFoundation::confirmDialogButtons_data()
{
    // "How" names the way the dialog is closed, and the test turns it into a click, a key press or
    // a close. Only the accepting button may yield true.
    QTest::addColumn<QString>("How");
    QTest::addColumn<bool>("Expected");
    QTest::newRow("accepting button") << "ok" << true;
    QTest::newRow("refusing button") << "cancel" << false;
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("close button") << "close" << false;
}

// The dialog call blocks, so the closing action is registered with WhenModal beforehand. The
// callback notes what the form shows and then closes it, and the checks run once ShowConfirmDialog
// has returned.
void TestUiFoundation::confirmDialogButtons()
{
    QFETCH(QString, How);
    QFETCH(bool, Expected);
    // These are filled by value inside the callback, so the checks afterwards need no access to
    // the form.
    QString Caption, OK, Cancel;
    bool Bold = false;
    WhenModal<TConfirmDialogForm>([&](TConfirmDialogForm *Form) {
        Caption = Form->windowTitle();
        OK = Form->btnOK->text();
        Cancel = Form->btnCancel->text();
        // Both the message and the accepting button must be bold and the refusing one must not, so
        // the emphasis marks one answer.
        Bold = Form->btnOK->font().bold() && Form->lblInfo->font().bold() && !Form->btnCancel->font().bold();
        if (How == u"ok"_s)
            Form->btnOK->click();
        else if (How == u"cancel"_s)
            Form->btnCancel->click();
        else if (How == u"esc"_s)
            QTest::keyClick(Form, Qt::Key_Escape);
        else
            Form->close();
    });
    // The captions are passed with their ampersands and expected back unchanged on the buttons,
    // which keeps the keyboard mnemonics working.
    QCOMPARE(ShowConfirmDialog(u"Question?"_s, u"&Re-count It"_s, u"&Later"_s), Expected);
    QCOMPARE(Caption, QString(u"Quillmark Pro - Python Version"_s));
    QCOMPARE(OK, QString(u"&Re-count It"_s));
    QCOMPARE(Cancel, QString(u"&Later"_s));
    QVERIFY(Bold);
}

void TestUiFoundation::infoDialog_data()
{
    QTest::addColumn<QString>("Info");
    QTest::addColumn<bool>("Taller");
    QTest::newRow("short") << u"Something happened."_s << false;
    // A server's reasons for each of its addresses.
    QString Reasons;
    for (const char *Address : {"::1", "127.0.0.1"})
        Reasons += u" connection to server at \"localhost\" (%1), port 5432 failed: Connection refused Is the server "
                   u"running on that host and accepting TCP/IP connections?"_s.arg(QLatin1StringView(Address));
    QTest::newRow("long") << u"Cannot open the database: the server at localhost port 5432 refused or did not answer:"_s
            + Reasons << true;
}

// The designed size, taller only for a message that would not fit.
void TestUiFoundation::infoDialog()
{
    QFETCH(QString, Info);
    QFETCH(bool, Taller);
    QString Text, Button;
    QSize Size;
    bool Fits = false;
    // Size and geometry are read while the dialog is up, when its height has been settled for the
    // message.
    WhenModal<TInfoDialogForm>([&](TInfoDialogForm *Form) {
        Text = Form->lblInfo->text();
        Button = Form->btnOK->text();
        Size = Form->size();
        const QRect Label = Form->lblInfo->geometry();
        // The text fits when the label is at least as high as its wrapped text needs at the
        // current width, and when the label ends above the button. A dialog that grew without
        // moving its button would fail the second half.
        Fits = Label.height() >= Form->lblInfo->heightForWidth(Label.width())
            && Label.bottom() < Form->btnOK->geometry().top();
        Form->btnOK->click();
    });
    ShowInfoDialog(Info);
    QCOMPARE(Text, Info);
    QCOMPARE(Button, QString(u"&OK"_s));
    // The width is the same for short and long messages; a long one may only add height.
    QCOMPARE(Size.width(), 444);
    // For a short message this alone would also accept a dialog lower than 146, hence the exact
    // comparison that follows.
    QCOMPARE(Size.height() > 146, Taller);
    if (!Taller)
        QCOMPARE(Size.height(), 146);
    QVERIFY(Fits);
}

void TestUiFoundation::questionBoxes_data()
{
    // One table serves two dialogs; "Start" selects which of them is opened and which designed
    // size applies.
    QTest::addColumn<bool>("Start"); // the start's box for a store that cannot be opened, else yes/no
    QTest::addColumn<QString>("Info");
    QTest::addColumn<bool>("Taller");
    const QString Reason = u"Cannot connect: the server at 127.0.0.1 port 1 refused or did not answer: connection to "
                           u"server at \"127.0.0.1\", port 1 failed: Connection refused Is the server running on that "
                           u"host and accepting TCP/IP connections?"_s;
    // The line breaks belong to the message, so the height needed depends on these paragraphs as
    // well as on wrapping.
    const QString Where = u"\nThe database is named by the key DBServer in the section [Config] of "
                          u"/home/someone/.local/share/Morvane/QMKPy/QMK.ini.\n\nOpen the settings to mend it."_s;
    QTest::newRow("yes/no, short") << false << u"Keep it?"_s << false;
    QTest::newRow("yes/no, a server's reason") << false << Reason + u"\n\nKeep this address anyway?"_s << true;
    QTest::newRow("start, short") << true << u"Cannot open the database."_s << false;
    // localhost: libpq tells the failure of each of its addresses.
    const QString TwoAddresses = Reason
        + u"\nconnection to server at \"localhost\" (::1), port 1 failed: Connection refused Is the server running "
          u"on that host and accepting TCP/IP connections?"_s;
    QTest::newRow("start, a server's reason") << true << TwoAddresses + Where << true;
}

// The designed size, taller only for a message that would not fit; the buttons stay below it.
void TestUiFoundation::questionBoxes()
{
    QFETCH(bool, Start);
    QFETCH(QString, Info);
    QFETCH(bool, Taller);
    QSize Size;
    bool Fits = false;
    // Both dialogs are measured by the same rule, with the label and button passed in because the
    // forms are of different types. The text is compared too, so a shortened message cannot count
    // as fitting.
    const auto Look = [&](QDialog *AForm, QLabel *ALabel, QPushButton *AButton) {
        Size = AForm->size();
        const QRect Label = ALabel->geometry();
        Fits = ALabel->text() == Info && Label.height() >= ALabel->heightForWidth(Label.width())
            && Label.bottom() < AButton->geometry().top();
    };
    QSize Designed;
    // Each branch registers its callback before the blocking call and closes the form through a
    // button whose result is then checked: quitting gives sfQuit, and accepting gives true.
    if (Start) {
        Designed = QSize(520, 170);
        WhenModal<TStoreFailureForm>([&](TStoreFailureForm *Form) {
            Look(Form, Form->lblInfo, Form->btnQuit);
            Form->btnQuit->click();
        });
        QCOMPARE(ShowStoreFailureDialog(Info), TStoreFailureChoice::sfQuit);
    } else {
        Designed = QSize(391, 146);
        WhenModal<TConfirmDialogForm>([&](TConfirmDialogForm *Form) {
            Look(Form, Form->lblInfo, Form->btnOK);
            Form->btnOK->click();
        });
        QVERIFY(ShowConfirmDialog(Info, u"&Yes"_s, u"&No"_s));
    }
    QCOMPARE(Size.width(), Designed.width());
    QCOMPARE(Size.height() > Designed.height(), Taller);
    if (!Taller)
        QCOMPARE(Size.height(), Designed.height());
    QVERIFY(Fits);
}

// Both lines of the export confirmation are drawn bold.
void TestUiFoundation::openFileConfirmTexts()
{
    // The form is only initialised, never shown, so the bold look has to be in place after
    // InitialInstance.
    TOpenFileConfirmForm Form;
    Form.InitialInstance();
    QStringList Bold;
    // The search goes through nested widgets as well. Labels without text are skipped, since they
    // have no writing to be drawn bold.
    for (const QLabel *Label : Form.findChildren<QLabel *>())
        if (!Label->text().isEmpty() && DrawnBold(Label))
            Bold << Label->text();
    // Sorting makes the comparison independent of the order in which the labels were created.
    Bold.sort();
    QCOMPARE(Bold, (QStringList{u"Do you want to open this file?"_s, u"Export Successfully!"_s}));
}

// The container holds direct children and, inside Inner, nested ones of the same kinds. The
// difference between them shows how deep the helpers reach.
void TestUiFoundation::formHelpers()
{
    QWidget Container;
    auto *Edit = new QLineEdit(&Container);
    auto *Memo = new QPlainTextEdit(&Container);
    auto *Inner = new QWidget(&Container);
    auto *Nested = new QLineEdit(Inner);
    auto *Required = new QLabel(u"Project &Name *"_s, &Container);
    auto *Optional = new QLabel(u"No&tes"_s, &Container);
    auto *NestedRequired = new QLabel(u"Deep *"_s, Inner);
    // Noted before the helper runs, so that "unchanged" is measured against the real default
    // rather than a number written here.
    const int DefaultLength = Nested->maxLength();
    LimitEditLengths(&Container);
    BoldRequiredLabels(&Container);
    // The limit of 255 reaches the edit placed directly in the container, while the one inside
    // Inner keeps its default length.
    QCOMPARE(Edit->maxLength(), 255);
    QCOMPARE(Nested->maxLength(), DefaultLength);
    QVERIFY(!Memo->isReadOnly());
    // The asterisk at the end of the caption makes a label bold, but only directly in the
    // container: "Deep *" has the asterisk too and stays normal because it sits inside Inner.
    QVERIFY(Required->font().bold());
    QVERIFY(!Optional->font().bold());
    QVERIFY(!NestedRequired->font().bold());

    // The ordinary background is kept so that switching read-only off can be shown to restore it
    // exactly.
    const QColor Window = Edit->palette().color(QPalette::Base);
    SetEditReadOnly(Edit, true);
    QVERIFY(Edit->isReadOnly());
    // A read-only edit takes the button colour as its background, which lets the user tell it from
    // one that accepts typing.
    QCOMPARE(Edit->palette().color(QPalette::Base), Edit->palette().color(QPalette::Button));
    SetEditReadOnly(Edit, false);
    QVERIFY(!Edit->isReadOnly());
    QCOMPARE(Edit->palette().color(QPalette::Base), Window);

    QWidget Form;
    ApplyStandardFont(&Form);
    // These two lines check the font that is asked for. QFont keeps the requested family even
    // where no such face exists, so they hold on any machine.
    QCOMPARE(Form.font().pointSize(), 8);
    QCOMPARE(Form.font().families().value(0), QString(u"Tahoma"_s));
    // The face drawn is Tahoma when its file is there to load.
    if (!QFile::exists(QString::fromLatin1(CTahomaFolder) + u"/tahoma.ttf"_s))
        QSKIP("no Tahoma face installed");
    QVERIFY(HasStandardFace());
    // QFontInfo reports the face really chosen for drawing, unlike the requested name above. The
    // bold variant is checked separately because it could fall back to another family.
    QCOMPARE(QFontInfo(Form.font()).family(), QString(u"Tahoma"_s));
    QCOMPARE(QFontInfo(BoldFont(Form.font())).family(), QString(u"Tahoma"_s));
}

// Starts with an empty list, adds records one at a time and sorts last, so the footers are seen
// both at zero and after reloads.
void TestUiFoundation::gridFormatsAndFooters()
{
    TRowList List;
    TGridView Grid;
    Grid.resize(400, 200);
    Grid.AddColumn(u"colName"_s, u"Name"_s);
    Grid.AddColumn(u"colLines"_s, u"Lines"_s, u",0"_s);
    Grid.AddColumn(u"colRatio"_s, u"Ratio"_s, u",0.00%"_s);
    TRowDataSource Source(List);
    // The tester watches the model's signals and structure during the whole test and reports a
    // breach as a test failure.
    QAbstractItemModelTester Tester(&Source, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Grid.SetDataSource(&Source);
    Grid.SetFooterVisible(true);
    // The count is put into the pattern ",0 files", the sum into ",0", and the third footer has no
    // value of its own until somebody sets a text.
    AddCountFooter(&Grid, u",0 files"_s, 0);
    AddSumFooter(&Grid, u",0"_s, 1);
    AddEmptyFooter(&Grid, 2);
    QCOMPARE(Grid.Footer(0).Text, QString(u"0 files"_s));
    QCOMPARE(Grid.Footer(1).Text, QString(u"0"_s));
    QCOMPARE(Grid.Footer(2).Text, QString());

    List.Add(Row(u"a.py"_s, 1200, 12.5));
    List.Add(Row(u"b.py"_s, 300, 100));
    // Set between two additions on purpose: adding c.py reloads the grid, and that reload must
    // wipe this text.
    Grid.SetFooterText(2, u"25.00%"_s);
    List.Add(Row(u"c.py"_s, 0, 0));
    QCOMPARE(Grid.RowCount(), 3);
    QCOMPARE(Grid.DisplayText(0, 1), QString(u"1,200"_s));
    QCOMPARE(Grid.DisplayText(0, 2), QString(u"12.50%"_s));
    // A ratio of zero is shown as a formatted zero, not as a blank cell.
    QCOMPARE(Grid.DisplayText(2, 2), QString(u"0.00%"_s));
    QCOMPARE(Grid.Footer(0).Text, QString(u"3 files"_s));
    // 1200 + 300 + 0 gives 1500, shown with the thousands separator of the column's pattern.
    QCOMPARE(Grid.Footer(1).Text, QString(u"1,500"_s));
    // A reload empties the cells the section writes itself, so no stale value stays.
    QCOMPARE(Grid.Footer(2).Text, QString());
    // The model gives the caption that was set on the grid's column, so the source must know the
    // grid it serves.
    QCOMPARE(Source.headerData(1, Qt::Horizontal).toString(), QString(u"Lines"_s));
    QVERIFY(!Source.data(Source.index(0, 0)).isNull());
    QVERIFY(!(Source.flags(Source.index(0, 1)) & Qt::ItemIsEditable));

    // Header sorting changes the rows shown, not the records behind them.
    Grid.SetSortingEnabled(true);
    // By lines the order is 0, 300, 1200, so c.py moves to the top. It was added last, which is
    // why row 0 now stands for record 2.
    Grid.Table()->sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(Grid.DisplayText(0, 0), QString(u"c.py"_s));
    QCOMPARE(Grid.RecordIndexOfRow(0), 2);
}

void TestUiFoundation::gridReloadsOnceAndKeepsFocus()
{
    TRowList List;
    // The grid and its source are held by pointers so that the test can destroy them before the
    // list and then go on using the list.
    auto Grid = std::make_unique<TGridView>();
    Grid->AddColumn(u"colName"_s, u"Name"_s);
    auto Source = std::make_unique<TRowDataSource>(List);
    QAbstractItemModelTester Tester(Source.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Grid->SetDataSource(Source.get());
    QSignalSpy Resets(Source.get(), &QAbstractItemModel::modelReset);
    QSignalSpy Focus(Grid.get(), &TGridView::FocusedRecordChanged);
    // Changes between BeginUpdate and EndUpdate are gathered: 1000 additions lead to a single
    // model reset instead of one for each record.
    Grid->BeginUpdate();
    for (int I = 0; I < 1000; ++I)
        List.Add(Row(QString::number(I), I, 0));
    Grid->EndUpdate();
    QCOMPARE(Resets.count(), 1);
    QCOMPARE(Grid->RowCount(), 1000);
    // Loading records does not focus any of them by itself; -1 stands for no selected record.
    QCOMPARE(Grid->SelectedRecordIndex(), -1);

    Grid->FocusRow(2);
    QCOMPARE(Grid->SelectedRecordIndex(), 2);
    Focus.clear();
    // Deleting the focused record: the row that takes its place is focused and announced.
    Grid->BeginUpdate();
    // Records are named by their starting position, so after "2" is removed, row 2 shows "3". The
    // focus stays at the row number although the record under it is another one.
    List.Delete(2);
    Grid->EndUpdate();
    QCOMPARE(Grid->FocusedRow(), 2);
    QCOMPARE(Grid->DisplayText(2, 0), QString(u"3"_s));
    // At least one announcement is required here, whereas clearing the list below must give
    // exactly one.
    QVERIFY(Focus.count() >= 1);
    // Clearing leaves nothing focused, and says so.
    Focus.clear();
    Grid->BeginUpdate();
    List.Clear();
    Grid->EndUpdate();
    QCOMPARE(Grid->SelectedRecordIndex(), -1);
    QCOMPARE(Focus.count(), 1);

    // A data source that is gone no longer hears from its list.
    Grid.reset();
    Source.reset();
    // With the source destroyed, a list that still notified it would call into freed memory. These
    // two changes exercise both adding and clearing.
    List.Add(Row(u"after"_s, 1, 0));
    List.Clear();
}

void TestUiFoundation::columnWidths()
{
    TGuiTestEnvironment Env;
    TGridView Grid;
    Grid.AddColumn(u"colA"_s, u"A"_s);
    Grid.AddColumn(u"colB"_s, u"B"_s);
    Grid.AddColumn(u"colC"_s, u"C"_s);
    // The three columns cover three cases: a stored number is used, a text that is no number gives
    // the default 64, and a column without an entry also gives 64.
    QVERIFY(IniWriteString(GetSettingsFileName(), u"Report"_s, u"colA"_s, u"120"_s));
    QVERIFY(IniWriteString(GetSettingsFileName(), u"Report"_s, u"colB"_s, u"wide"_s));
    LoadColumnWidths(u"Report"_s, &Grid);
    QCOMPARE(Grid.ColumnWidth(0), 120);
    QCOMPARE(Grid.ColumnWidth(1), 64);
    QCOMPARE(Grid.ColumnWidth(2), 64);
    Grid.SetColumnWidth(2, 90);
    // Saving writes the current width of each column, so the unusable "wide" is replaced by 64 and
    // colC gets its first entry.
    SaveColumnWidths(u"Report"_s, &Grid);
    QCOMPARE(ReadIniString(u"Report"_s, u"colA"_s, u""_s), QString(u"120"_s));
    QCOMPARE(ReadIniString(u"Report"_s, u"colB"_s, u""_s), QString(u"64"_s));
    QCOMPARE(ReadIniString(u"Report"_s, u"colC"_s, u""_s), QString(u"90"_s));
}

void TestUiFoundation::countingWindow_data()
{
    QTest::addColumn<int>("Files");
    // Zero files is the edge case for the progress display, which must end at "0/0" and still
    // store a version.
    QTest::newRow("17 files") << 17;
    QTest::newRow("empty project") << 0;
}

void TestUiFoundation::countingWindow()
{
    QFETCH(int, Files);
    TGuiTestEnvironment Env;
    QList<QPair<QString, QByteArray>> Tree;
    // The number is padded to two digits, giving m00.py to m16.py. Each file has one code line,
    // one comment line and one blank line, so 17 files make 51 nominal lines.
    for (int I = 0; I < Files; ++I)
        Tree.append({QString(u"m%1.py"_s).arg(I, 2, 10, QChar(u'0')), "x = 1\n# note\n\n"});
    Env.Manager().NewProject(u"P"_s, Env.MakeTree(u"src"_s, Tree), u""_s);

    TCountingForm Form;
    Form.InitialInstance();
    // The state between InitialInstance and exec is what the user sees first, before any progress
    // has arrived.
    QCOMPARE(Form.lblCounting->text(), QString(u"Initializing..."_s));
    QCOMPARE(Form.CountingProcess->text(), QString()); // no "0%" before anything is counted
    QCOMPARE(Form.size(), QSize(417, 107));
    // The window closes itself when the count ends. Accepted only says that it ran to its end, and
    // a failed count gives it as well, so success is read from Error().
    QCOMPARE(Form.exec(), int(QDialog::Accepted));
    QCOMPARE(Form.Error(), QString());
    QCOMPARE(Form.lblCounting->text(), QString(u"Counting..."_s));
    // One arg() call fills both places of "%1/%1", so 17 files give "17/17".
    QCOMPARE(Form.CountingProcess->text(), QString(u"%1/%1"_s).arg(Files));
    QCOMPARE(Form.CountingProcess->value(), Files);
    QCOMPARE(Env.Manager().ProjectVersionList().Count(), 1);
    QCOMPARE(Env.Manager().LastVersion()->FileNumber(), Files);
    QCOMPARE(Env.Manager().LastVersion()->NominalLines(), 3 * Files);
}

void TestUiFoundation::failedCountStoresNothing()
{
    TGuiTestEnvironment Env;
    const QString Root = Env.MakeTree(u"src"_s, {{u"a.py"_s, "x = 1\n"}});
    // A link to nothing is listed by the scan and cannot be read.
    QVERIFY(QFile::link(Root + u"/missing.py"_s, Root + u"/broken.py"_s));
    Env.Manager().NewProject(u"P"_s, Root, u""_s);
    TCountingForm Form;
    Form.InitialInstance();
    // The count fails and the window is still accepted; the message naming the file is the only
    // sign of failure.
    QCOMPARE(Form.exec(), int(QDialog::Accepted));
    QVERIFY2(Form.Error().contains(u"broken.py"_s), qPrintable(Form.Error()));
    // The readable a.py does not lead to a partial version: one unreadable file keeps the whole
    // count out of the store.
    QCOMPARE(Env.Manager().ProjectVersionList().Count(), 0);
}

// Counts twice, naming the first version "v9", so the dialog has both a name to continue from and
// a name to collide with.
void TestUiFoundation::completionDialogNameRules()
{
    TGuiTestEnvironment Env;
    // Collects the message texts in the order they appear, which is compared at the end.
    TDialogAnswers Answers;
    Env.Manager().NewProject(u"P"_s, Env.MakeTree(u"src"_s, {{u"a.py"_s, "x = 1\n"}}), u""_s);
    {
        TCountingForm Counting;
        Counting.InitialInstance();
        Counting.exec();
    }
    // This points at the manager's own version, so the new name has to be written to the store
    // explicitly, and before the second count.
    TProjectVersion *First = Env.Manager().LastVersion();
    First->SetName(u"v9"_s);
    Env.Manager().UpdateProjectVersion(*First);
    {
        TCountingForm Counting;
        Counting.InitialInstance();
        Counting.exec();
    }
    QCOMPARE(Env.Manager().ProjectVersionList().Count(), 2);

    TCountCompleteForm Form;
    Form.InitialInstance();
    QCOMPARE(Form.windowTitle(), QString(u"Counting Completed"_s));
    QVERIFY(DrawnBold(Form.lblVersion));
    QVERIFY(!DrawnBold(Form.lblComment));
    // The proposal raises the number at the end of the previous name as a whole, so 9 becomes 10.
    QCOMPARE(Form.edtVersion->text(), QString(u"v10"_s));
    QStringList Steps;
    // Three attempts are refused before the fourth succeeds, all within one modal run. Each
    // refusal must leave the dialog open, or the later steps would act on a closed form.
    WhenModal<TCountCompleteForm>([&](TCountCompleteForm *F) {
        Steps << QString(u"focus %1"_s).arg(F->memComment->hasFocus() || QApplication::focusWidget() == F->memComment);
        F->edtVersion->clear();
        Steps << QString(u"ok %1"_s).arg(F->btnOK->isEnabled());
        // Closing the window is held to the same rules as the OK button: with no name it is
        // refused with a message.
        F->close();
        F->edtVersion->setText(u"v9"_s);
        // The button is disabled only for a missing name. A name already taken is found on the
        // click, which brings up a message.
        Steps << QString(u"ok %1"_s).arg(F->btnOK->isEnabled());
        F->btnOK->click();
        // Outer blanks do not make a name different, so " v9 " still collides with "v9".
        F->edtVersion->setText(u" v9 "_s);
        F->close();
        Steps << QString(u"visible %1"_s).arg(F->isVisible());
        // Blanks are ignored for comparing but kept for storing, so the name is expected back with
        // them.
        F->edtVersion->setText(u" Beta "_s);
        F->memComment->setPlainText(u"first beta"_s);
        F->btnOK->click();
    });
    QCOMPARE(Form.exec(), int(QDialog::Accepted));
    QCOMPARE(Steps, QStringList({u"focus 1"_s, u"ok 0"_s, u"ok 1"_s, u"visible 1"_s}));
    QCOMPARE(Answers.Texts(),
             QStringList({u"The version is required"_s, u"This version exists"_s, u"This version exists"_s}));
    // Stored as the dialog closed.
    TProjectVersionList Stored;
    // Fills a separate list from the store, so the checks do not merely see the manager's copy in
    // memory. The newest version comes first.
    Env.Manager().RefreshProjectVersionList(Stored, 0, 0, QString(), QString());
    QCOMPARE(Stored.Count(), 2);
    QCOMPARE(Stored.Items(0)->Name(), QString(u" Beta "_s));
    QCOMPARE(Stored.Items(0)->Comment(), QString(u"first beta"_s));
    QCOMPARE(Env.Manager().Project().LastVersion(), QString(u" Beta "_s));
}

void TestUiFoundation::secondInstanceRaisesFirst()
{
    QTemporaryDir Locks;
    // The process number in the name keeps test runs going on at the same time from taking each
    // other for a first instance.
    const QString Name = QString(u"QMKTest%1"_s).arg(QCoreApplication::applicationPid());
    TSingleInstance First(Name, Locks.path());
    QVERIFY(First.Start());
    // The spy is attached before the second start so that the request cannot slip by unseen.
    QSignalSpy Raised(&First, &TSingleInstance::RaiseRequested);
    TSingleInstance Second(Name, Locks.path());
    // A false result tells the second program to give up; the first is asked to come forward
    // instead.
    QVERIFY(!Second.Start());
    // wait() runs the event loop until the signal arrives, for at most 5000 ms, so a missing
    // request fails the test rather than hanging it.
    QVERIFY(Raised.wait(5000));
    QCOMPARE(Raised.count(), 1);
}

// Creates the QApplication that widgets need and runs the slots. The generated moc code is
// included after it because the test class is declared in a source file.
QTEST_MAIN(TestUiFoundation)
#include "tst_UiFoundation.moc"
