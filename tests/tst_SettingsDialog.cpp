// The settings dialog: the "Common" page's rows (extensions and TODO markers), what OK and Cancel
// do to the counters, the settings file and the manager's extension list, page switching, a
// settings file that cannot be written, and the "Database" page: the server's address with its
// password kept apart and masked, what OK stores, a changed address tested on OK and kept only when
// the user says so, a connection test that leaves the window working while it waits, and the copy
// of the history in use into a server's database.

#include "BaseCounterClasses.h"
#include "CommonOptionFrm.h"
#include "CounterDSClasses.h"
#include "DatabaseOptionFrm.h"
#include "DatabaseUrlUtils.h"
#include "GridViewClasses.h"
#include "GuiTestUtils.h"
#include "MainDM.h"
#include "OptionBaseFrm.h"
#include "OptionFrm.h"
#include "SettingsUtils.h"
#include "TestCountUtils.h"
#include "TestPostgresUtils.h"
#include "TestStoreUtils.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString CMissing = QStringLiteral("<missing>");

// The default extensions of the counters after the first four (Java to Lisp), in registry order.
const QStringList COtherExts{
    u".java"_s, u".c"_s,   u".h"_s,   u".cpp"_s,   u".hpp"_s, u".cc"_s,  u".hh"_s,  u".cxx"_s,  u".hxx"_s,  u".cs"_s,
    u".vb"_s,   u".bas"_s, u".php"_s, u".phtml"_s, u".pl"_s,  u".pm"_s,  u".t"_s,   u".rb"_s,   u".rake"_s, u".pas"_s,
    u".pp"_s,   u".dpr"_s, u".dpk"_s, u".lpr"_s,   u".cob"_s, u".cbl"_s, u".cpy"_s, u".lisp"_s, u".lsp"_s,  u".el"_s};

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

// The dialog's own pages and the probe after them.
class TProbeOptionForm : public TOptionForm
{
protected:
    void CreateFrames() override
    {
        TOptionForm::CreateFrames();
        AddFrame(CreateOptionFrame<TProbeFrame>());
    }
};

template <typename T> T *FindPage(const TOptionForm &AForm)
{
    for (int I = 0; I < AForm.FrameCount(); ++I)
        if (auto *Page = qobject_cast<T *>(AForm.Frames(I)))
            return Page;
    return nullptr;
}

TCommonOptionFrame *CommonPage(const TOptionForm &AForm)
{
    return FindPage<TCommonOptionFrame>(AForm);
}

// Opens the editor of a row's cell and types the text; Return ends the edit. False when no
// editor opened.
bool TypeCell(TCommonOptionFrame *APage, int ARow, int AColumn, const QString &AText, bool ACommit)
{
    QTableView *Table = APage->ExtGrid->Table();
    const QModelIndex Index = Table->model()->index(ARow, AColumn);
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

bool TypeExtension(TCommonOptionFrame *APage, int ARow, const QString &AText, bool ACommit)
{
    return TypeCell(APage, ARow, 1, AText, ACommit);
}

const int CToDoColumn = 2;

QStringList CounterExts(int AIndex)
{
    return QMKManager().CounterList().Items(AIndex)->Counter()->GetExts();
}

const IBaseCounter *CounterAt(int AIndex)
{
    return QMKManager().CounterList().Items(AIndex)->Counter();
}

void ClickPage(TOptionForm &AForm, int ARow)
{
    QListWidget *List = AForm.lbPages;
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(ARow)).center());
}

TDatabaseOptionFrame *DatabasePage(const TOptionForm &AForm)
{
    return FindPage<TDatabaseOptionFrame>(AForm);
}

// A password with characters that end a password in an address.
const QString CSecret = QStringLiteral("s3cr@t:pw");

// Whether AWindow shows the password anywhere: in its captions and labels, or in a field as drawn
// (a masked field draws dots).
bool ShowsSecret(const QWidget &AWindow, const QString &ASecret = CSecret)
{
    QStringList Texts{AWindow.windowTitle()};
    for (const QLabel *Label : AWindow.findChildren<QLabel *>())
        Texts << Label->text();
    for (const QLineEdit *Edit : AWindow.findChildren<QLineEdit *>())
        Texts << Edit->displayText();
    for (const QString &Text : std::as_const(Texts))
        if (Text.contains(ASecret) || Text.contains(QString::fromLatin1(QUrl::toPercentEncoding(ASecret))))
            return true;
    return false;
}

// The page's threads running now, known by the name it gives them.
int RunningThreads(const QByteArray &AName)
{
    int Count = 0;
    for (const QString &Task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile Name(u"/proc/self/task/%1/comm"_s.arg(Task));
        if (Name.open(QIODevice::ReadOnly) && Name.readAll().trimmed() == AName)
            ++Count;
    }
    return Count;
}

int ConnectionTests()
{
    return RunningThreads("Connection test");
}

// The history: two projects, one with two counted versions.
void MakeHistory(TGuiTestEnvironment &AEnv)
{
    AEnv.Manager().NewProject(u"Alpha"_s, AEnv.MakeTree(u"alpha"_s, {{u"a.py"_s, "x = 1\n# c\n"}}), u""_s);
    CountVersion(AEnv.Manager(), u"1"_s);
    AEnv.WriteFile(AEnv.DataFolder() + u"/alpha/b.js"_s, "var y;\n");
    CountVersion(AEnv.Manager(), u"2"_s);
    AEnv.Manager().NewProject(u"Beta"_s, AEnv.MakeTree(u"beta"_s, {{u"c.py"_s, "y = 2\n"}}), u""_s);
    CountVersion(AEnv.Manager(), u"1"_s);
}

// Every row of a store in a comparable form: each table's IDs, and the number of all rows.
struct TStoreRows
{
    QStringList Projects;
    QStringList Versions;
    int Rows = 0;
    bool operator==(const TStoreRows &) const = default;
};

TStoreRows StoreRows(TMainDataModule &AModule)
{
    TStoreRows Result;
    const auto Ids = [&](const QString &ATable) {
        QStringList List;
        for (auto Query = AModule.OpenQuery(u"Select ID From %1 Order By ID"_s.arg(ATable)); Query->Next();)
            List << Query->AsString("ID");
        return List;
    };
    if (AModule.IsEmpty())
        return Result;
    Result.Projects = Ids(u"Project"_s);
    Result.Versions = Ids(u"ProjectVersion"_s);
    for (const QString &Table : {u"Project"_s, u"ProjectVersion"_s, u"SourceFile"_s}) {
        auto Count = AModule.OpenQuery(u"Select count(*) As N From %1"_s.arg(Table));
        Result.Rows += Count->Next() ? Count->AsInteger("N") : 0;
    }
    return Result;
}

TStoreRows ServerRows(const QString &AUrl)
{
    TMainDataModule Module;
    if (!Module.OpenServer(AUrl))
        qFatal("cannot open %s: %s", qPrintable(TDatabaseUrl::Parse(AUrl).Redacted()), qPrintable(Module.LastError()));
    return StoreRows(Module);
}

// Puts AUrl into the page as the user types it: the address without its password, the password in
// its own field.
void EnterServer(TDatabaseOptionFrame *APage, const QString &AUrl)
{
    QUrl Url(AUrl);
    APage->edtPassword->setText(Url.password(QUrl::FullyDecoded));
    Url.setPassword(QString());
    APage->edtAddress->setText(Url.toString());
}

// Holds the write lock of a server's database, as another client storing a count does: a copy into
// it waits until Release.
class TWriteLock
{
public:
    explicit TWriteLock(const QString &AUrl)
    {
        if (!FModule.OpenServer(AUrl))
            qFatal("cannot open the database to lock: %s", qPrintable(FModule.LastError()));
        FModule.BeginTransaction();
    }
    void Release() { FModule.Rollback(); }

private:
    TMainDataModule FModule;
};

// A server on 127.0.0.1 that lets clients connect and never answers them. Close resets the
// connections waiting and refuses new ones.
class TSilentServer
{
public:
    TSilentServer()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof(Address);
        if (FSocket >= 0 && ::bind(FSocket, reinterpret_cast<sockaddr *>(&Address), sizeof(Address)) == 0
            && ::listen(FSocket, 8) == 0 && ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&Address), &Size) == 0)
            FPort = ntohs(Address.sin_port);
    }
    ~TSilentServer() { Close(); }
    TSilentServer(const TSilentServer &) = delete;
    TSilentServer &operator=(const TSilentServer &) = delete;

    int Port() const { return FPort; }
    void Close()
    {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
    }

private:
    int FSocket = -1;
    int FPort = 0;
};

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
    void editToDosAndOk_data();
    void editToDosAndOk();
    void toDosOfLanguagesWithoutLineComments();
    void editToDosAndCancel();
    void pageTitleClicks();
    void okAppliesModifiedPagesOnly();
    void unwritableSettingsFile();
    void databasePageShowsPasswordMasked_data();
    void databasePageShowsPasswordMasked();
    void databasePageJoinsPasswordOnOk_data();
    void databasePageJoinsPasswordOnOk();
    void malformedAddressIsRefused_data();
    void malformedAddressIsRefused();
    void changedAddressIsTestedOnOk_data();
    void changedAddressIsTestedOnOk();
    void failedConnectionTest_data();
    void failedConnectionTest();
    void dialogClosedWhileTesting();
    void connectionTestReachesTheServer();
    void copyHistoryToServer();
    void copyRefused_data();
    void copyRefused();
    void dialogClosedWhileCopying();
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
    QCOMPARE(Form.lbPages->count(), 2);
    QCOMPARE(Form.lbPages->item(0)->text(), QStringLiteral("Common"));
    QCOMPARE(Form.lbPages->item(1)->text(), QStringLiteral("Database"));
    QCOMPARE(Form.lbPages->currentRow(), 0);
    QCOMPARE(Form.gbPage->title(), QStringLiteral("Common"));

    TCommonOptionFrame *Page = CommonPage(Form);
    QVERIFY(Page);
    QCOMPARE(Form.ActiveFrame(), Page);
    QCOMPARE(Page->objectName(), QStringLiteral("CommonOptionFrame"));
    QCOMPARE(Page->gbExts->title(), QStringLiteral("Source File Extensions"));
    QAbstractItemModelTester Tester(Page->ExtGrid->DataSource(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<QStringList> Expected = {{u"Python"_s, u".py"_s, u"#TODO:"_s},
                                         {u"JavaScript"_s, u".js"_s, u"\"// TODO: \""_s},
                                         {u"CSS"_s, u".css"_s, u""_s},
                                         {u"HTML"_s, u".htm;.html;.shtml"_s, u""_s},
                                         {u"Java"_s, u".java"_s, u"\"// TODO: \""_s},
                                         {u"C/C++"_s, u".c;.h;.cpp;.hpp;.cc;.hh;.cxx;.hxx"_s, u"\"// TODO: \""_s},
                                         {u"C#"_s, u".cs"_s, u"\"// TODO: \""_s},
                                         {u"VB"_s, u".vb;.bas"_s, u"\"' TODO: \""_s},
                                         {u"PHP"_s, u".php;.phtml"_s, u"\"// TODO: \";#TODO:"_s},
                                         {u"Perl"_s, u".pl;.pm;.t"_s, u"#TODO:"_s},
                                         {u"Ruby"_s, u".rb;.rake"_s, u"#TODO:"_s},
                                         {u"Delphi"_s, u".pas;.pp;.dpr;.dpk;.lpr"_s, u"\"// TODO: \""_s},
                                         {u"COBOL"_s, u".cob;.cbl;.cpy"_s, u"\"*> TODO: \";\"* TODO: \""_s},
                                         {u"Lisp"_s, u".lisp;.lsp;.el"_s, u"\"; TODO: \";\";; TODO: \""_s}};
    QCOMPARE(Page->ExtGrid->RowCount(), int(Expected.size()));
    QCOMPARE(Page->ExtGrid->Captions(), (QStringList{u"Language"_s, u"Extension"_s, u"TODO Markers"_s}));
    const TcxCustomDataSource *Source = Page->ExtGrid->DataSource();
    QCOMPARE(Source->columnCount(), 3);
    for (int Row = 0; Row < Expected.size(); ++Row) {
        for (int Column = 0; Column < 3; ++Column)
            QCOMPARE(Page->ExtGrid->DisplayText(Row, Column), Expected[Row][Column]);
        // The language is not editable, the extensions are, and the TODO markers where the
        // language has line comments (all but CSS and HTML).
        QVERIFY(!(Source->flags(Source->index(Row, 0)) & Qt::ItemIsEditable));
        QVERIFY(Source->flags(Source->index(Row, 1)) & Qt::ItemIsEditable);
        QCOMPARE(bool(Source->flags(Source->index(Row, CToDoColumn)) & Qt::ItemIsEditable), Row != 2 && Row != 3);
    }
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
    QCOMPARE(ReadIniString(u"Python"_s, u"ToDo"_s, CMissing), QStringLiteral("#TODO:"));
    QCOMPARE(ReadIniString(u"JavaScript"_s, u"ToDo"_s, CMissing), QStringLiteral("\"// TODO: \""));
    QCOMPARE(CounterAt(1)->GetToDos(), QStringList{u"// TODO: "_s});
    QCOMPARE(CounterAt(1)->RulesKey(), u"1"_s);
    // The untouched Database page stores nothing.
    QCOMPARE(ReadIniString(u"Config"_s, u"DBServer"_s, CMissing), CMissing);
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
        << QStringList{u".py"_s, u".pyw"_s, u".js"_s, u".css"_s, u".htm"_s, u".html"_s, u".shtml"_s} + COtherExts;
    QTest::newRow("html emptied") << 3 << u""_s << true << u""_s << QStringList{}
                                  << QStringList{u".py"_s, u".js"_s, u".css"_s} + COtherExts;
    QTest::newRow("css, editor still open on OK")
        << 2 << u".css;.scss"_s << false << u".css;.scss"_s << QStringList{u".css"_s, u".scss"_s}
        << QStringList{u".py"_s, u".js"_s, u".css"_s, u".scss"_s, u".htm"_s, u".html"_s, u".shtml"_s} + COtherExts;
    QTest::newRow("lisp, the last row") << 13 << u".lisp;.scm"_s << true << u".lisp;.scm"_s
                                        << QStringList{u".lisp"_s, u".scm"_s}
                                        << QStringList{u".py"_s,  u".js"_s,   u".css"_s,
                                                       u".htm"_s, u".html"_s, u".shtml"_s}
            + COtherExts.mid(0, COtherExts.size() - 3) + QStringList{u".lisp"_s, u".scm"_s};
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

void TSettingsDialogTest::editToDosAndOk_data()
{
    QTest::addColumn<int>("Row");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<bool>("Commit");
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<QStringList>("ToDos");

    QTest::newRow("python, the usual comments")
        << 0 << u"# TODO;#TODO"_s << true << u"# TODO;#TODO"_s << QStringList{u"# TODO"_s, u"#TODO"_s};
    QTest::newRow("javascript, quoted and empty markers")
        << 1 << u"\"// TODO: \";;// FIXME;\"// a;b\""_s << true << u"\"// TODO: \";// FIXME;\"// a;b\""_s
        << QStringList{u"// TODO: "_s, u"// FIXME"_s, u"// a;b"_s};
    QTest::newRow("javascript emptied") << 1 << u""_s << true << u""_s << QStringList{};
    QTest::newRow("python, editor still open on OK")
        << 0 << u"#FIXME"_s << false << u"#FIXME"_s << QStringList{u"#FIXME"_s};
}

void TSettingsDialogTest::editToDosAndOk()
{
    QFETCH(int, Row);
    QFETCH(QString, Typed);
    QFETCH(bool, Commit);
    QFETCH(QString, Stored);
    QFETCH(QStringList, ToDos);

    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    TCommonOptionFrame *Page = CommonPage(Form);
    QAbstractItemModelTester Tester(Page->ExtGrid->DataSource(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));

    const QStringList Before = CounterAt(Row)->GetToDos();
    QVERIFY(TypeCell(Page, Row, CToDoColumn, Typed, Commit));
    if (Commit) {
        QCOMPARE(Page->ExtGrid->DisplayText(Row, CToDoColumn), Typed);
        QCOMPARE(Page->CounterList()->Items(Row)->ToDos(), Typed);
    }
    QCOMPARE(CounterAt(Row)->GetToDos(), Before);
    const QString Section = CounterAt(Row)->GetName();
    QCOMPARE(ReadIniString(Section, u"ToDo"_s, CMissing), CMissing);

    Form.btnOK->click();
    QCOMPARE(Form.result(), int(QDialog::Accepted));
    QCOMPARE(ReadIniString(Section, u"ToDo"_s, CMissing), Stored);
    QCOMPARE(CounterAt(Row)->GetToDos(), ToDos);
    QCOMPARE(CounterAt(Row)->RulesKey(), (Row == 0 ? u"2;"_s : u"1;"_s) + Stored);
    // The extensions of the row are kept.
    QCOMPARE(CounterExts(Row), Row == 0 ? QStringList{u".py"_s} : QStringList{u".js"_s});
    QVERIFY(Answers.Requests.isEmpty());
}

void TSettingsDialogTest::toDosOfLanguagesWithoutLineComments()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    // Markers set outside the dialog, which can never mark a CSS line.
    QMKManager().CounterList().Items(2)->Counter()->SetToDos(u"/* TODO"_s);
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    TCommonOptionFrame *Page = CommonPage(Form);
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    // CSS and HTML: the cell is empty, no editor opens, and OK leaves their markers alone.
    QCOMPARE(Page->ExtGrid->DisplayText(2, CToDoColumn), QString());
    QVERIFY(!TypeCell(Page, 2, CToDoColumn, u"TODO"_s, true));
    QVERIFY(!TypeCell(Page, 3, CToDoColumn, u"TODO"_s, true));
    Form.btnOK->click();
    QCOMPARE(Form.result(), int(QDialog::Accepted));
    QCOMPARE(ReadIniString(u"CSS"_s, u"ToDo"_s, CMissing), u"/* TODO"_s);
    QCOMPARE(CounterAt(2)->GetToDos(), QStringList{u"/* TODO"_s});
    QCOMPARE(ReadIniString(u"HTML"_s, u"ToDo"_s, CMissing), CMissing);
    QCOMPARE(CounterAt(3)->GetToDos(), QStringList{});
    QCOMPARE(ReadIniString(u"CSS"_s, u"Exts"_s, CMissing), u".css"_s);
}

void TSettingsDialogTest::editToDosAndCancel()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    TCommonOptionFrame *Page = CommonPage(Form);
    QVERIFY(TypeCell(Page, 0, CToDoColumn, u"# TODO;#TODO"_s, true));
    QCOMPARE(Page->ExtGrid->DisplayText(0, CToDoColumn), u"# TODO;#TODO"_s);

    Form.btnCancel->click();
    QCOMPARE(Form.result(), int(QDialog::Rejected));
    QCOMPARE(CounterAt(0)->GetToDos(), QStringList{u"#TODO:"_s});
    QCOMPARE(CounterAt(0)->RulesKey(), u"2"_s);
    QVERIFY(!QFile::exists(GetSettingsFileName()));
}

void TSettingsDialogTest::pageTitleClicks()
{
    TGuiTestEnvironment Env;
    TProbeOptionForm Form;
    Form.InitialInstance(QStringLiteral("ProbeFrame"));
    QCOMPARE(Form.FrameCount(), 3);
    auto *Probe = static_cast<TProbeFrame *>(Form.Frames(2));
    TCommonOptionFrame *Common = CommonPage(Form);
    QCOMPARE(Form.lbPages->currentRow(), 2);
    QCOMPARE(Form.ActiveFrame(), Probe);
    QCOMPARE(Form.gbPage->title(), QStringLiteral("Probe"));

    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QCOMPARE(Probe->ShowCount, 1);
    QVERIFY(Probe->isVisible());
    QVERIFY(!Common->isVisible());

    // The shown page's own title: nothing happens.
    ClickPage(Form, 2);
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

    ClickPage(Form, 2);
    QCOMPARE(Form.ActiveFrame(), Probe);
    QCOMPARE(Probe->ShowCount, 2);
    QCOMPARE(Form.gbPage->title(), QStringLiteral("Probe"));
    QVERIFY(!Common->isVisible());
}

void TSettingsDialogTest::okAppliesModifiedPagesOnly()
{
    TGuiTestEnvironment Env;
    TProbeOptionForm Form;
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    auto *Probe = static_cast<TProbeFrame *>(Form.Frames(2));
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
    QCOMPARE(QMKManager().GetExts(),
             (QStringList{u".pyw"_s, u".js"_s, u".css"_s, u".htm"_s, u".html"_s, u".shtml"_s} + COtherExts));

    // Pressing OK again reports once more and still does not crash.
    Answers.Clear();
    Form.btnOK->click();
    QCOMPARE(Answers.Requests.size(), 1);
    Form.btnCancel->click();
    QVERIFY(!Form.isVisible());
}

void TSettingsDialogTest::databasePageShowsPasswordMasked_data()
{
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<QString>("Address");
    QTest::addColumn<QString>("Password");
    QTest::newRow("the file") << u""_s << u""_s << u""_s;
    QTest::newRow("no password") << u"postgresql://quillmark@db.example.com/counts"_s
                                 << u"postgresql://quillmark@db.example.com/counts"_s << u""_s;
    QTest::newRow("encoded password") << u"postgresql://quillmark:s3cr%40t%3Apw@db.example.com:5433/counts"_s
                                      << u"postgresql://quillmark@db.example.com:5433/counts"_s << CSecret;
}

void TSettingsDialogTest::databasePageShowsPasswordMasked()
{
    QFETCH(QString, Stored);
    QFETCH(QString, Address);
    QFETCH(QString, Password);
    TGuiTestEnvironment Env;
    if (!Stored.isEmpty())
        QVERIFY(SetDBServer(Stored));
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    TDatabaseOptionFrame *Page = DatabasePage(Form);
    QCOMPARE(Form.ActiveFrame(), Page);
    QCOMPARE(Form.gbPage->title(), QStringLiteral("Database"));
    QCOMPARE(Page->edtAddress->text(), Address);
    QCOMPARE(Page->edtPassword->text(), Password);
    QCOMPARE(Page->edtPassword->echoMode(), QLineEdit::Password);
    QVERIFY(!ShowsSecret(Form));
    // Nothing to test without an address.
    QCOMPARE(Page->btnTest->isEnabled(), !Address.isEmpty());
    Page->edtAddress->setText(u"postgresql://quillmark@localhost/counts"_s);
    QVERIFY(Page->btnTest->isEnabled());
}

void TSettingsDialogTest::databasePageJoinsPasswordOnOk_data()
{
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<QString>("Address");
    QTest::addColumn<QString>("Password");
    QTest::addColumn<QString>("Saved");
    const QString Plain = u"postgresql://quillmark@db.example.com/counts"_s;
    QTest::newRow("address only") << u""_s << Plain << u""_s << Plain;
    QTest::newRow("blanks around the address") << u""_s << u"  "_s + Plain + u" "_s << u""_s << Plain;
    QTest::newRow("password with delimiters")
        << u""_s << u"postgresql://quillmark@db.example.com:5433/counts"_s << u"p@ss:w/rd% ü#"_s
        << u"postgresql://quillmark:p%40ss%3Aw%2Frd%25%20%C3%BC%23"
           u"@db.example.com:5433/counts"_s;
    QTest::newRow("password replaced") << u"postgresql://quillmark:old@db.example.com/counts"_s << Plain << u"new"_s
                                       << u"postgresql://quillmark:new@db.example.com/counts"_s;
    // Back to the file: the password left in its field goes with the address.
    QTest::newRow("emptied") << u"postgresql://quillmark:old@db.example.com/counts"_s << u""_s << u"old"_s << u""_s;
}

void TSettingsDialogTest::databasePageJoinsPasswordOnOk()
{
    QFETCH(QString, Stored);
    QFETCH(QString, Address);
    QFETCH(QString, Password);
    QFETCH(QString, Saved);
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    // OK tests the address: a port of this machine where nothing listens answers at once.
    const QString Host = u"127.0.0.1:%1"_s.arg(FreePort());
    for (QString *Text : {&Stored, &Address, &Saved})
        Text->replace(u"db.example.com:5433"_s, Host).replace(u"db.example.com"_s, Host);
    if (!Saved.isEmpty())
        Answers.Answer(true); // kept though it does not answer
    if (!Stored.isEmpty())
        QVERIFY(SetDBServer(Stored));
    // A settings file that every user may read: the password must not stay there for them.
    const QString Settings = GetSettingsFileName();
    if (!QFile::exists(Settings))
        WriteTestFile(Settings, "[Config]\n");
    QCOMPARE(::chmod(QFile::encodeName(Settings).constData(), 0644), 0);
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    Form.show();
    TDatabaseOptionFrame *Page = DatabasePage(Form);
    Page->edtAddress->setText(Address);
    Page->edtPassword->setText(Password);
    Form.btnOK->click();
    QVERIFY2(Answers.Unexpected.isEmpty(), qPrintable(Answers.Texts().join(u" | "_s)));
    QCOMPARE(Answers.Requests.size(), Saved.isEmpty() ? 0 : 1);
    QCOMPARE(Form.result(), int(QDialog::Accepted));
    QCOMPARE(ReadIniString(u"Config"_s, u"DBServer"_s, CMissing), Saved);
    QCOMPARE(FileMode(Settings), Saved.isEmpty() || Password.isEmpty() ? u"0644"_s : u"0600"_s);
    // The store reads back the password as typed.
    if (!Saved.isEmpty())
        QCOMPARE(TDatabaseUrl::Parse(GetDBServer()).Password, Password);
}

void TSettingsDialogTest::malformedAddressIsRefused_data()
{
    QTest::addColumn<QString>("Address");
    QTest::addColumn<QString>("Why");
    QTest::newRow("no scheme") << u"quillmark@db.example.com/counts"_s << u"is not a PostgreSQL address"_s;
    QTest::newRow("other scheme") << u"mysql://quillmark@db.example.com/counts"_s << u"is not a PostgreSQL address"_s;
    QTest::newRow("no user") << u"postgresql://db.example.com/counts"_s << u"names no user"_s;
    QTest::newRow("no database") << u"postgresql://quillmark@db.example.com"_s << u"names no database"_s;
    QTest::newRow("port not a number") << u"postgresql://quillmark@db.example.com:port/counts"_s
                                       << u"is not a valid address"_s;
    QTest::newRow("settings of its own") << u"postgresql://quillmark@db.example.com/counts?sslmode=disable"_s
                                         << u"has more than a user, host, port and database"_s;
}

void TSettingsDialogTest::malformedAddressIsRefused()
{
    QFETCH(QString, Address);
    QFETCH(QString, Why);
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    TDatabaseOptionFrame *Page = DatabasePage(Form);
    Page->edtAddress->setText(Address);
    Page->edtPassword->setText(CSecret);

    Form.btnOK->click();
    QCOMPARE(Answers.Requests.size(), 1);
    const QString Shown = Answers.Texts().constFirst();
    QVERIFY2(Shown.startsWith(u"The database address "_s) && Shown.contains(Why), qPrintable(Shown));
    QVERIFY2(!Shown.contains(CSecret) && !Shown.contains(u"s3cr%40t"_s), qPrintable(Shown));
    // The dialog stays open, and no page has stored anything, the one before it neither.
    QVERIFY(Form.isVisible());
    QVERIFY(!QFile::exists(GetSettingsFileName()));
    Form.btnCancel->click();
    QVERIFY(!QFile::exists(GetSettingsFileName()));
}

void TSettingsDialogTest::changedAddressIsTestedOnOk_data()
{
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<QString>("Address"); // CLOSED: a closed port; SILENT: a server that never answers
    QTest::addColumn<bool>("Keep"); // the answer to the question, when there is one
    QTest::addColumn<bool>("Asked");
    const QString Closed = u"postgresql://quillmark@127.0.0.1:CLOSED/counts"_s;
    QTest::newRow("no answer, kept") << u""_s << Closed << true << true;
    QTest::newRow("no answer, not kept") << u""_s << Closed << false << true;
    // Waits for the connect timeout that DBServerTimeout shortens.
    QTest::newRow("silent server, not kept")
        << u""_s << u"postgresql://quillmark@127.0.0.1:SILENT/counts"_s << false << true;
    QTest::newRow("server that answers") << u""_s << u"SERVER"_s << false << false;
    QTest::newRow("unchanged") << Closed << Closed << false << false;
    QTest::newRow("back to the file") << Closed << u""_s << false << false;
}

// OK tests a changed address as the next start would open it: one that cannot be used is stored
// only when the user keeps it; No leaves the dialog open with nothing stored.
void TSettingsDialogTest::changedAddressIsTestedOnOk()
{
    QFETCH(QString, Stored);
    QFETCH(QString, Address);
    QFETCH(bool, Keep);
    QFETCH(bool, Asked);
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    TSilentServer Silent;
    const int Closed = FreePort();
    QVERIFY(Closed > 0 && Silent.Port() > 0);
    const auto Fill = [&](QString AText) {
        if (AText == u"SERVER")
            return NewTestServerDatabase();
        return AText.replace(u"CLOSED"_s, QString::number(Closed)).replace(u"SILENT"_s, QString::number(Silent.Port()));
    };
    QVERIFY(SetDBServer(Fill(Stored)));
    QVERIFY(WriteIniString(u"Config"_s, u"DBServerTimeout"_s, u"2"_s));
    QFile Settings(GetSettingsFileName());
    QVERIFY(Settings.open(QIODevice::ReadOnly));
    const QByteArray Before = Settings.readAll();
    Settings.close();
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    TDatabaseOptionFrame *Page = DatabasePage(Form);
    const QString Url = Fill(Address);
    if (Stored != Address)
        EnterServer(Page, Url);
    if (Asked)
        Answers.Answer(Keep);

    Form.btnOK->click();
    QCOMPARE(Answers.Requests.size(), Asked ? 1 : 0);
    if (Asked) {
        const TDialogRequest &Question = Answers.Requests.constFirst();
        QCOMPARE(Question.Kind, TDialogKind::dkConfirm);
        const int Port = QUrl(Url).port();
        QVERIFY2(Question.Info.startsWith(
                     u"Cannot connect: the server at 127.0.0.1 port %1 refused or did not answer: "_s.arg(Port)),
                 qPrintable(Question.Info));
        QVERIFY2(Question.Info.endsWith(u"\n\nKeep this address anyway? Until it answers, the program cannot open "
                                        u"its database at start."_s),
                 qPrintable(Question.Info));
        QCOMPARE(Question.OKCaption, u"&Yes"_s);
        // The reason stays on the page for a look after the question.
        QVERIFY(Question.Info.startsWith(Page->lblTestResult->text()));
    }
    const bool Saved = !Asked || Keep;
    QCOMPARE(Form.isVisible(), !Saved);
    QVERIFY(Settings.open(QIODevice::ReadOnly));
    if (Saved) {
        QCOMPARE(Form.result(), int(QDialog::Accepted));
        QCOMPARE(GetDBServerSetting(), Url);
    } else {
        QCOMPARE(Settings.readAll(), Before);
        // The dialog still works: a second OK asks again.
        Answers.Answer(false);
        Form.btnOK->click();
        QCOMPARE(Answers.Requests.size(), 2);
        QVERIFY(Form.isVisible());
        Form.btnCancel->click();
    }
    QVERIFY2(Answers.Unexpected.isEmpty(), qPrintable(Answers.Unexpected.join(u" | "_s)));
}

void TSettingsDialogTest::failedConnectionTest_data()
{
    QTest::addColumn<QString>("Address");
    QTest::addColumn<bool>("Silent");
    QTest::addColumn<QString>("Answer");
    const QString Refused = u"Cannot connect: the server at 127.0.0.1 port %1 refused or did not answer: "_s;
    QTest::newRow("closed port") << u"postgresql://quillmark@127.0.0.1:%1/counts"_s << false << Refused;
    // Waits for libpq's connect timeout unless the server goes first.
    QTest::newRow("silent server") << u"postgresql://quillmark@127.0.0.1:%1/counts"_s << true << Refused;
    QTest::newRow("malformed address")
        << u"postgresql://quillmark@127.0.0.1:%1"_s << false
        << u"Cannot connect: The database address \"postgresql://quillmark@127.0.0.1:%1\" names no database"_s;
}

// The test runs while the window goes on; its answer names the server and never the password.
void TSettingsDialogTest::failedConnectionTest()
{
    QFETCH(QString, Address);
    QFETCH(bool, Silent);
    QFETCH(QString, Answer);
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    TSilentServer Server;
    const int Port = Silent ? Server.Port() : FreePort();
    QVERIFY(Port > 0);
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    TDatabaseOptionFrame *Page = DatabasePage(Form);
    Page->edtAddress->setText(Address.arg(Port));
    Page->edtPassword->setText(CSecret);

    QElapsedTimer Clock;
    Clock.start();
    QTest::mouseClick(Page->btnTest, Qt::LeftButton);
    QVERIFY(Clock.elapsed() < 5000);
    if (Silent) {
        QCOMPARE(Page->lblTestResult->text(), u"Connecting..."_s);
        QVERIFY(!Page->btnTest->isEnabled());
        // Still waiting for the server, and the window takes input meanwhile.
        QTest::qWait(300);
        QCOMPARE(Page->lblTestResult->text(), u"Connecting..."_s);
        QTest::keyClick(Page->edtPassword, Qt::Key_End);
        QTest::keyClicks(Page->edtPassword, u"!"_s);
        QCOMPARE(Page->edtPassword->text(), CSecret + u'!');
        Server.Close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(Page->btnTest->isEnabled(), 30000);
    const QString Shown = Page->lblTestResult->text();
    QVERIFY2(Shown.startsWith(Answer.arg(Port)), qPrintable(Shown));
    QVERIFY(!ShowsSecret(Form));
    QVERIFY2(Answers.Requests.isEmpty(), qPrintable(Answers.Texts().join(u" | "_s)));
    // Testing stores nothing.
    Form.btnCancel->click();
    QVERIFY(!QFile::exists(GetSettingsFileName()));
}

// The answer goes with the closed dialog; the test's thread ends on its own once the server goes.
void TSettingsDialogTest::dialogClosedWhileTesting()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    TSilentServer Server;
    QVERIFY(Server.Port() > 0);
    {
        TOptionForm Form;
        Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
        Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        TDatabaseOptionFrame *Page = DatabasePage(Form);
        Page->edtAddress->setText(u"postgresql://quillmark@127.0.0.1:%1/counts"_s.arg(Server.Port()));
        QTest::mouseClick(Page->btnTest, Qt::LeftButton);
        QTRY_COMPARE(ConnectionTests(), 1);
        Form.btnCancel->click();
    }
    Server.Close();
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionTests(), 0, 30000);
    // Its object goes on a later turn of the event loop.
    QTest::qWait(50);
    QVERIFY(Answers.Requests.isEmpty());
}

// The address and password as stored reach a database of the test's own server.
void TSettingsDialogTest::connectionTestReachesTheServer()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    const QString Url = NewTestServerDatabase();
    QVERIFY(SetDBServer(Url));
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    TDatabaseOptionFrame *Page = DatabasePage(Form);
    QTest::mouseClick(Page->btnTest, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Page->btnTest->isEnabled(), 30000);
    const QString Shown = Page->lblTestResult->text();
    const TDatabaseUrl Parts = TDatabaseUrl::Parse(Url);
    QVERIFY2(Shown.startsWith(u"Connected to %1. "_s.arg(Parts.Redacted())), qPrintable(Shown));
    QVERIFY2(!Shown.contains(Parts.Password), qPrintable(Shown));
    QVERIFY(Answers.Requests.isEmpty());
}

// The history in use goes to a new database while the window goes on; a second copy finds the
// database taken and leaves it as it was. No text shown holds the password.
void TSettingsDialogTest::copyHistoryToServer()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    MakeHistory(Env);
    const TStoreRows Source = StoreRows(Env.Manager().DataModule());
    QCOMPARE(Source.Projects.size(), 2);
    QCOMPARE(Source.Versions.size(), 3);
    const QString Url = NewTestServerDatabase();
    const TDatabaseUrl Target = TDatabaseUrl::Parse(Url);
    const QString Stored = GetDBServer();
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    TDatabaseOptionFrame *Page = DatabasePage(Form);
    QCOMPARE(Page->btnCopy->text(), u"Copy &History There"_s);
    // Nowhere to copy to without an address.
    Page->edtAddress->clear();
    QVERIFY(!Page->btnCopy->isEnabled());
    EnterServer(Page, Url);
    QVERIFY(Page->btnCopy->isEnabled());

    TWriteLock Lock(Url);
    Answers.Answer(true);
    QTest::mouseClick(Page->btnCopy, Qt::LeftButton);
    QCOMPARE(Answers.Texts(),
             QStringList{u"Are you sure you want to copy the whole history from [%1] to [%2]?"_s.arg(
                 Env.Manager().DataModule().StoreName(), Target.Redacted())});
    // Waiting for the lock, the copy leaves the window working and the buttons off.
    QCOMPARE(Page->lblTestResult->text(), u"Copying..."_s);
    QTest::qWait(300);
    QCOMPARE(Page->lblTestResult->text(), u"Copying..."_s);
    QVERIFY(!Page->btnCopy->isEnabled());
    QVERIFY(!Page->btnTest->isEnabled());
    const QString Typed = Page->edtAddress->text();
    QTest::keyClick(Page->edtAddress, Qt::Key_End);
    QTest::keyClicks(Page->edtAddress, u"x"_s);
    QCOMPARE(Page->edtAddress->text(), Typed + u'x');
    QTest::keyClick(Page->edtAddress, Qt::Key_Backspace);
    Lock.Release();
    QTRY_VERIFY_WITH_TIMEOUT(Page->btnCopy->isEnabled(), 30000);
    QCOMPARE(Page->lblTestResult->text(),
             u"Copied %1 rows from %2 to %3."_s.arg(Source.Rows)
                 .arg(Env.Manager().DataModule().StoreName(), Target.Redacted()));
    QCOMPARE(ServerRows(Url), Source);
    QVERIFY(!ShowsSecret(Form, Target.Password));

    // The copy made the database one of the program's: the next start works on the same history.
    Answers.Answer(true);
    QTest::mouseClick(Page->btnCopy, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Page->btnCopy->isEnabled(), 30000);
    const QString Refusal = Page->lblTestResult->text();
    QVERIFY2(Refusal.startsWith(u"The database \"%1\" is not empty"_s.arg(Target.Redacted())), qPrintable(Refusal));
    QCOMPARE(ServerRows(Url), Source);
    QVERIFY(!ShowsSecret(Form, Target.Password));
    QVERIFY(!Answers.Texts().join(u' ').contains(Target.Password));
    QCOMPARE(Answers.Requests.size(), 2);
    // Copying stores no setting.
    Form.btnCancel->click();
    QCOMPARE(GetDBServer(), Stored);
}

void TSettingsDialogTest::copyRefused_data()
{
    QTest::addColumn<QString>("Address");
    QTest::addColumn<bool>("Confirm");
    QTest::addColumn<QString>("Label");
    QTest::addColumn<QString>("Dialog");
    // RUNNING: the address of the store in use; EMPTY: a new database's; PORT: a closed port.
    const QString Away = u"postgresql://quillmark:SECRET@127.0.0.1:PORT"_s;
    QTest::newRow("the store in use") << u"RUNNING"_s << true << u""_s
                                      << u"The history is kept in [RUNNING] already: name another database to "
                                         u"copy it into."_s;
    QTest::newRow("not confirmed") << u"EMPTY"_s << false << u""_s << u"Are you sure you want to copy"_s;
    QTest::newRow("server away") << Away + u"/counts"_s << true << u"Cannot open the database: "_s
                                 << u"Are you sure you want to copy"_s;
    QTest::newRow("malformed address") << Away << true << u""_s
                                       << u"The database address \"postgresql://quillmark@127.0.0.1:PORT\" names "
                                          u"no database"_s;
}

// A copy refused or declined writes nothing anywhere and never shows the password.
void TSettingsDialogTest::copyRefused()
{
    QFETCH(QString, Address);
    QFETCH(bool, Confirm);
    QFETCH(QString, Label);
    QFETCH(QString, Dialog);
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    // The program runs on a database of the server, so that the page can name it.
    const QString Running = NewTestServerDatabase();
    QVERIFY(SetDBServer(Running));
    TQMKManager OnServer;
    OnServer.Counters().AddStandardCounters();
    SetQMKManager(&OnServer);
    OnServer.NewProject(u"Alpha"_s, Env.MakeTree(u"alpha"_s, {{u"a.py"_s, "x = 1\n"}}), u""_s);
    CountVersion(OnServer, u"1"_s);
    const TStoreRows Before = StoreRows(OnServer.DataModule());
    const QString Empty = NewTestServerDatabase();
    const QString Port = QString::number(FreePort());
    const QString Url = QString(Address)
                            .replace(u"RUNNING"_s, Running)
                            .replace(u"EMPTY"_s, Empty)
                            .replace(u"PORT"_s, Port)
                            .replace(u"SECRET"_s, QString::fromLatin1(QUrl::toPercentEncoding(CSecret)));
    TOptionForm Form;
    Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
    Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    TDatabaseOptionFrame *Page = DatabasePage(Form);
    EnterServer(Page, Url);

    Answers.Answer(Confirm);
    QTest::mouseClick(Page->btnCopy, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Page->btnCopy->isEnabled(), 30000);
    const QString Shown = Page->lblTestResult->text();
    QVERIFY2(Label.isEmpty() ? Shown.isEmpty() : Shown.startsWith(Label), qPrintable(Shown));
    QCOMPARE(Answers.Requests.size(), 1);
    const QString Asked = Answers.Texts().constFirst();
    const QString Expected =
        QString(Dialog).replace(u"RUNNING"_s, TDatabaseUrl::Parse(Running).Redacted()).replace(u"PORT"_s, Port);
    QVERIFY2(Asked.startsWith(Expected), qPrintable(Asked));
    for (const QString &Secret : {CSecret, TDatabaseUrl::Parse(Running).Password}) {
        QVERIFY(!ShowsSecret(Form, Secret));
        QVERIFY2(!Asked.contains(Secret), qPrintable(Asked));
    }
    QCOMPARE(StoreRows(OnServer.DataModule()), Before);
    QCOMPARE(ServerRows(Empty), TStoreRows());
    Form.btnCancel->click();
}

// Closing waits for the copy to end: the database gets the whole history, and no thread is left
// behind to open the program's store as it goes.
void TSettingsDialogTest::dialogClosedWhileCopying()
{
    TGuiTestEnvironment Env;
    TDialogAnswers Answers;
    MakeHistory(Env);
    const QString Url = NewTestServerDatabase();
    TWriteLock Lock(Url);
    std::thread Releaser;
    {
        TOptionForm Form;
        Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
        Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        EnterServer(DatabasePage(Form), Url);
        Answers.Answer(true);
        QTest::mouseClick(DatabasePage(Form)->btnCopy, Qt::LeftButton);
        QTRY_COMPARE(RunningThreads("History copy"), 1);
        Form.btnCancel->click();
        // The lock goes while the closed dialog waits for the copy.
        Releaser = std::thread([&Lock] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Lock.Release();
        });
    }
    // Checked before the lock is sure to be gone: a copy left running would still wait for it.
    const TStoreRows Copied = ServerRows(Url);
    Releaser.join();
    QCOMPARE(Copied, StoreRows(Env.Manager().DataModule()));
    QTRY_COMPARE(RunningThreads("History copy"), 0);
    // The thread's object goes on a later turn of the event loop.
    QTest::qWait(50);
}

QTEST_MAIN(TSettingsDialogTest)
#include "tst_SettingsDialog.moc"
