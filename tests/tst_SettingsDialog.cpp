// The settings dialog: the "Common" page's rows, what OK and Cancel do to the counters, the
// settings file and the manager's extension list, page switching, and a settings file that
// cannot be written.

#include "BaseCounterClasses.h"
#include "CommonOptionFrm.h"
#include "CounterDSClasses.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "OptionBaseFrm.h"
#include "OptionFrm.h"
#include "SettingsUtils.h"

#include <QAbstractItemModelTester>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString CMissing = QStringLiteral("<missing>");

// A second page that records what the dialog does to it.
class TProbeFrame : public TOptionBaseFrame
{
public:
    explicit TProbeFrame(QWidget *AParent = nullptr) : TOptionBaseFrame(AParent)
    {
        setObjectName(QStringLiteral("ProbeFrame"));
    }
    void InitFrame() override { FTitle = QStringLiteral("Probe"); }
    void ShowFrame() override { ++ShowCount; }
    void Apply() override { ++ApplyCount; }
    bool IsModified() override { return Modified; }

    int ShowCount = 0;
    int ApplyCount = 0;
    bool Modified = false;
};

class TTwoPageOptionForm : public TOptionForm
{
protected:
    void CreateFrames() override
    {
        TOptionForm::CreateFrames();
        AddFrame(CreateOptionFrame<TProbeFrame>());
    }
};

TCommonOptionFrame *CommonPage(const TOptionForm &AForm)
{
    for (int I = 0; I < AForm.FrameCount(); ++I)
        if (auto *Page = qobject_cast<TCommonOptionFrame *>(AForm.Frames(I)))
            return Page;
    return nullptr;
}

// Opens the cell editor of a row's extension and types the text; Return ends the edit.
// False when no editor opened.
bool TypeExtension(TCommonOptionFrame *APage, int ARow, const QString &AText, bool ACommit)
{
    QTableView *Table = APage->ExtGrid->Table();
    const QModelIndex Index = Table->model()->index(ARow, 1);
    Table->setFocus();
    Table->setCurrentIndex(Index);
    Table->edit(Index);
    auto *Editor = Table->viewport()->findChild<QLineEdit *>();
    if (!Editor)
        return false;
    Editor->setFocus();
    Editor->selectAll();
    QTest::keyClick(Editor, Qt::Key_Backspace);
    QTest::keyClicks(Editor, AText);
    if (ACommit) {
        // The grid commits a Return on its next turn of the event loop.
        QTest::keyClick(Editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    return true;
}

QStringList CounterExts(int AIndex)
{
    return QMKManager().CounterList().Items(AIndex)->Counter()->GetExts();
}

void ClickPage(TOptionForm &AForm, int ARow)
{
    QListWidget *List = AForm.lbPages;
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(ARow)).center());
}

} // namespace

class TSettingsDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultRows();
    void okWithoutEditsRewritesEveryKey();
    void editAndOk_data();
    void editAndOk();
    void editAndCancelChangesNothing();
    void pageTitleClicks();
    void okAppliesModifiedPagesOnly();
    void unwritableSettingsFile();
};

void TSettingsDialogTest::defaultRows()
{
    TGuiTestEnvironment Env;
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    QCOMPARE(Form.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(Form.btnOK->text(), QStringLiteral("&OK"));
    QCOMPARE(Form.btnCancel->text(), QStringLiteral("&Cancel"));
    QVERIFY(Form.btnOK->isDefault());
    QCOMPARE(Form.lbPages->count(), 1);
    QCOMPARE(Form.lbPages->item(0)->text(), QStringLiteral("Common"));
    QCOMPARE(Form.lbPages->currentRow(), 0);
    QCOMPARE(Form.gbPage->title(), QStringLiteral("Common"));

    TCommonOptionFrame *Page = CommonPage(Form);
    QVERIFY(Page);
    QCOMPARE(Form.ActiveFrame(), Page);
    QCOMPARE(Page->objectName(), QStringLiteral("CommonOptionFrame"));
    QCOMPARE(Page->gbExts->title(), QStringLiteral("Source File Extensions"));
    QAbstractItemModelTester Tester(Page->ExtGrid->DataSource(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<QPair<QString, QString>> Expected = {{u"Python"_s, u".py"_s},
                                                     {u"JavaScript"_s, u".js"_s},
                                                     {u"CSS"_s, u".css"_s},
                                                     {u"HTML"_s, u".htm;.html;.shtml"_s}};
    QCOMPARE(Page->ExtGrid->RowCount(), int(Expected.size()));
    QCOMPARE(Page->ExtGrid->DataSource()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Language"));
    QCOMPARE(Page->ExtGrid->DataSource()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Extension"));
    for (int Row = 0; Row < Expected.size(); ++Row) {
        QCOMPARE(Page->ExtGrid->DisplayText(Row, 0), Expected[Row].first);
        QCOMPARE(Page->ExtGrid->DisplayText(Row, 1), Expected[Row].second);
    }
    // Only the extension is editable.
    QVERIFY(!(Page->ExtGrid->DataSource()->flags(Page->ExtGrid->DataSource()->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(Page->ExtGrid->DataSource()->flags(Page->ExtGrid->DataSource()->index(0, 1)) & Qt::ItemIsEditable);
}

void TSettingsDialogTest::okWithoutEditsRewritesEveryKey()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    // A value the counter does not hold is overwritten by the one it holds.
    QVERIFY(WriteIniString(QStringLiteral("CSS"), QStringLiteral("Exts"), QStringLiteral(".stale")));
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    Form.show();
    Form.btnOK->click();
    QCOMPARE(Form.result(), int(QDialog::Accepted));
    QVERIFY(!Form.isVisible());
    QCOMPARE(ReadIniString(u"Python"_s, u"Exts"_s, CMissing), QStringLiteral(".py"));
    QCOMPARE(ReadIniString(u"JavaScript"_s, u"Exts"_s, CMissing), QStringLiteral(".js"));
    QCOMPARE(ReadIniString(u"CSS"_s, u"Exts"_s, CMissing), QStringLiteral(".css"));
    QCOMPARE(ReadIniString(u"HTML"_s, u"Exts"_s, CMissing), QStringLiteral(".htm;.html;.shtml"));
    QVERIFY(Answers.Requests.isEmpty());
}

void TSettingsDialogTest::editAndOk_data()
{
    QTest::addColumn<int>("Row");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<bool>("Commit");
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<QStringList>("CounterList");
    QTest::addColumn<QStringList>("Union");

    QTest::newRow("python, two entries with a blank")
        << 0 << u".py; .pyw"_s << true << u".py;.pyw"_s << QStringList{u".py"_s, u".pyw"_s}
        << QStringList{u".py"_s, u".pyw"_s, u".js"_s, u".css"_s, u".htm"_s, u".html"_s, u".shtml"_s};
    QTest::newRow("html emptied") << 3 << u""_s << true << u""_s << QStringList{}
                                  << QStringList{u".py"_s, u".js"_s, u".css"_s};
    QTest::newRow("css, editor still open on OK")
        << 2 << u".css;.scss"_s << false << u".css;.scss"_s << QStringList{u".css"_s, u".scss"_s}
        << QStringList{u".py"_s, u".js"_s, u".css"_s, u".scss"_s, u".htm"_s, u".html"_s, u".shtml"_s};
}

void TSettingsDialogTest::editAndOk()
{
    QFETCH(int, Row);
    QFETCH(QString, Typed);
    QFETCH(bool, Commit);
    QFETCH(QString, Stored);
    QFETCH(QStringList, CounterList);
    QFETCH(QStringList, Union);

    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    TCommonOptionFrame *Page = CommonPage(Form);
    QAbstractItemModelTester Tester(Page->ExtGrid->DataSource(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));

    const QStringList Before = CounterExts(Row);
    QVERIFY(TypeExtension(Page, Row, Typed, Commit));
    if (Commit) {
        // The grid shows the edit; nothing has reached the counter yet.
        QCOMPARE(Page->ExtGrid->DisplayText(Row, 1), Typed);
        QCOMPARE(Page->CounterList()->Items(Row)->Exts(), Typed);
    }
    QCOMPARE(CounterExts(Row), Before);
    const QString Section = QMKManager().CounterList().Items(Row)->Counter()->GetName();
    QCOMPARE(ReadIniString(Section, u"Exts"_s, CMissing), CMissing);

    // As the keyboard shortcut does: the button is pressed without a click that moves the focus.
    Form.btnOK->click();
    QCOMPARE(Form.result(), int(QDialog::Accepted));
    QCOMPARE(ReadIniString(Section, u"Exts"_s, CMissing), Stored);
    QCOMPARE(CounterExts(Row), CounterList);
    QCOMPARE(QMKManager().GetExts(), Union);
    QVERIFY(Answers.Requests.isEmpty());
}

void TSettingsDialogTest::editAndCancelChangesNothing()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    const QStringList UnionBefore = QMKManager().GetExts();
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    TCommonOptionFrame *Page = CommonPage(Form);
    QVERIFY(TypeExtension(Page, 0, QStringLiteral(".pyw"), true));
    QCOMPARE(Page->ExtGrid->DisplayText(0, 1), QStringLiteral(".pyw"));

    Form.btnCancel->click();
    QCOMPARE(Form.result(), int(QDialog::Rejected));
    QCOMPARE(CounterExts(0), QStringList{u".py"_s});
    QCOMPARE(QMKManager().GetExts(), UnionBefore);
    QVERIFY(!QFile::exists(GetSettingsFileName()));
}

void TSettingsDialogTest::pageTitleClicks()
{
    TGuiTestEnvironment Env;
    TTwoPageOptionForm Form;
    Form.InitialInstance(QStringLiteral("ProbeFrame"));
    QCOMPARE(Form.FrameCount(), 2);
    auto *Probe = static_cast<TProbeFrame *>(Form.Frames(1));
    TCommonOptionFrame *Common = CommonPage(Form);
    QCOMPARE(Form.lbPages->currentRow(), 1);
    QCOMPARE(Form.ActiveFrame(), Probe);
    QCOMPARE(Form.gbPage->title(), QStringLiteral("Probe"));

    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QCOMPARE(Probe->ShowCount, 1);
    QVERIFY(Probe->isVisible());
    QVERIFY(!Common->isVisible());

    // The shown page's own title: nothing happens.
    ClickPage(Form, 1);
    QCOMPARE(Probe->ShowCount, 1);
    QCOMPARE(Form.ActiveFrame(), Probe);
    QVERIFY(Probe->isVisible());

    ClickPage(Form, 0);
    QCOMPARE(Form.ActiveFrame(), Common);
    QCOMPARE(Form.gbPage->title(), QStringLiteral("Common"));
    QVERIFY(Common->isVisible());
    QVERIFY(!Probe->isVisible());
    QCOMPARE(Common->parentWidget(), Form.pnlPage);
    QVERIFY(!Probe->parentWidget());

    ClickPage(Form, 1);
    QCOMPARE(Form.ActiveFrame(), Probe);
    QCOMPARE(Probe->ShowCount, 2);
    QCOMPARE(Form.gbPage->title(), QStringLiteral("Probe"));
    QVERIFY(!Common->isVisible());
}

void TSettingsDialogTest::okAppliesModifiedPagesOnly()
{
    TGuiTestEnvironment Env;
    TTwoPageOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    auto *Probe = static_cast<TProbeFrame *>(Form.Frames(1));
    Form.show();
    Form.btnOK->click();
    QCOMPARE(Probe->ApplyCount, 0);
    // The page that is not shown is applied as well once it says it is modified.
    Probe->Modified = true;
    Form.show();
    Form.btnOK->click();
    QCOMPARE(Probe->ApplyCount, 1);
    QCOMPARE(ReadIniString(u"Python"_s, u"Exts"_s, CMissing), QStringLiteral(".py"));
}

void TSettingsDialogTest::unwritableSettingsFile()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    // A folder where the settings file should be: every write fails.
    QVERIFY(QDir().mkpath(GetSettingsFileName()));
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    QVERIFY(TypeExtension(CommonPage(Form), 0, QStringLiteral(".pyw"), true));

    Form.btnOK->click();
    QCOMPARE(Answers.Texts(), QStringList{QStringLiteral("Unable to write to %1").arg(GetSettingsFileName())});
    QVERIFY(Answers.Unexpected.isEmpty());
    // The dialog stays open; the counters hold their new lists for this run and the union list
    // agrees with them.
    QVERIFY(Form.isVisible());
    QCOMPARE(Form.result(), int(QDialog::Rejected));
    QCOMPARE(CounterExts(0), QStringList{u".pyw"_s});
    QCOMPARE(QMKManager().GetExts(), (QStringList{u".pyw"_s, u".js"_s, u".css"_s, u".htm"_s, u".html"_s, u".shtml"_s}));

    // Pressing OK again reports once more and still does not crash.
    Answers.Clear();
    Form.btnOK->click();
    QCOMPARE(Answers.Requests.size(), 1);
    Form.btnCancel->click();
    QVERIFY(!Form.isVisible());
}

QTEST_MAIN(TSettingsDialogTest)
#include "tst_SettingsDialog.moc"
