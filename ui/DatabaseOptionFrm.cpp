#include "DatabaseOptionFrm.h"

#include "BackupUtils.h"
#include "DatabaseUrlUtils.h"
#include "DialogUtils.h"
#include "ErrorUtils.h"
#include "FormUtils.h"
#include "MainDM.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"
#include "WorkerResultClasses.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QUrl>

#include <tuple>

TDatabaseOptionFrame::TDatabaseOptionFrame(QWidget *AParent) : TOptionBaseFrame(AParent)
{
    setObjectName(QStringLiteral("DatabaseOptionFrame"));
    gbServer = new QGroupBox(this);
    gbServer->setGeometry(8, 8, 385, 250);
    lblAddress = new QLabel(gbServer);
    edtAddress = new QLineEdit(gbServer);
    lblAddress->setBuddy(edtAddress);
    lblAddressHint = new QLabel(gbServer);
    lblPassword = new QLabel(gbServer);
    edtPassword = new QLineEdit(gbServer);
    edtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(edtPassword);
    btnTest = new QPushButton(gbServer);
    btnCopy = new QPushButton(gbServer);
    lblTestResult = new QLabel(gbServer);
    lblTestResult->setWordWrap(true);
    lblTestResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The server's reason may be worth copying into a message to whoever runs it.
    lblTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblNextStart = new QLabel(gbServer);
    lblNextStart->setWordWrap(true);
    connect(edtAddress, &QLineEdit::textChanged, this, &TDatabaseOptionFrame::UpdateButtons);
    connect(btnTest, &QPushButton::clicked, this, CommandSlot(this, &TDatabaseOptionFrame::btnTestClick));
    connect(btnCopy, &QPushButton::clicked, this, CommandSlot(this, &TDatabaseOptionFrame::btnCopyClick));

    auto *Grid = new QGridLayout(gbServer);
    Grid->setContentsMargins(16, 14, 16, 10);
    Grid->setHorizontalSpacing(6);
    Grid->setVerticalSpacing(4);
    Grid->addWidget(lblAddress, 0, 0);
    Grid->addWidget(edtAddress, 0, 1);
    Grid->addWidget(lblAddressHint, 1, 1);
    Grid->addWidget(lblPassword, 2, 0);
    Grid->addWidget(edtPassword, 2, 1);
    auto *Buttons = new QHBoxLayout;
    Buttons->setSpacing(6);
    Buttons->addWidget(btnTest);
    Buttons->addWidget(btnCopy);
    Buttons->addStretch();
    Grid->addLayout(Buttons, 3, 1);
    Grid->addWidget(lblTestResult, 4, 0, 1, 2);
    Grid->addWidget(lblNextStart, 5, 0, 1, 2);
    Grid->setRowStretch(4, 1);
}

// The copy is one transaction of the target: the page waits for it to end rather than leave a
// thread that still opens the program's store while the program closes it.
TDatabaseOptionFrame::~TDatabaseOptionFrame()
{
    if (FCopy)
        FCopy->wait();
}

void TDatabaseOptionFrame::InitFrame()
{
    ApplyStandardFont(this);
    FTitle = QStringLiteral("Database");
    gbServer->setTitle(QStringLiteral("Database Server"));
    lblAddress->setText(QStringLiteral("&Address"));
    edtAddress->setPlaceholderText(QStringLiteral("postgresql://USER@HOST[:PORT]/DBNAME"));
    lblAddressHint->setText(QStringLiteral("empty: the database file in the data folder"));
    lblPassword->setText(QStringLiteral("&Password"));
    btnTest->setText(QStringLiteral("&Test Connection"));
    btnCopy->setText(QStringLiteral("Copy &History There"));
    // Before there is a store (the start could not open it) OK tries the setting at once.
    lblNextStart->setText(QMKManagerOrNull() ? QStringLiteral("A change applies at the next start of the program.")
                                             : QStringLiteral("OK opens the database with these settings."));

    // The password goes to its masked field; the address is shown without it. The setting, not
    // the database file used in its place for this start.
    const QString Stored = GetDBServerSetting();
    QUrl Url(Stored);
    FLoadedPassword = Url.password(QUrl::FullyDecoded);
    Url.setPassword(QString());
    FLoadedAddress = FLoadedPassword.isEmpty() ? Stored : Url.toString();
    edtAddress->setText(FLoadedAddress);
    edtPassword->setText(FLoadedPassword);
    UpdateButtons();
}

void TDatabaseOptionFrame::ShowFrame() {}

QString TDatabaseOptionFrame::ServerUrl() const
{
    const QString Address = edtAddress->text().trimmed();
    if (Address.isEmpty())
        return QString();
    // An address without a host has no place for a password: it is left as typed, and Parse tells
    // what is wrong with it.
    QUrl Url(Address, QUrl::StrictMode);
    if (!Url.isValid() || Url.host().isEmpty())
        return Address;
    // Every character but the unreserved ones encoded: '@', ':' and '/' end a password.
    if (!edtPassword->text().isEmpty())
        Url.setPassword(QString::fromLatin1(QUrl::toPercentEncoding(edtPassword->text())), QUrl::StrictMode);
    return Url.toString(QUrl::FullyEncoded);
}

void TDatabaseOptionFrame::Validate()
{
    if (const QString Url = ServerUrl(); !Url.isEmpty())
        TDatabaseUrl::Parse(Url);
}

bool TDatabaseOptionFrame::Confirm()
{
    const QString Url = ServerUrl();
    if (Url.isEmpty())
        return true; // the database file, made when missing
    QString Message;
    if (WaitForConnectionTest(Url, Message))
        return true;
    return ShowConfirmDialog(Message
                                 + QStringLiteral("\n\nKeep this address anyway? Until it answers, the program "
                                                  "cannot open its database at start."),
                             QStringLiteral("&Yes"), QStringLiteral("&No"));
}

bool TDatabaseOptionFrame::WaitForConnectionTest(const QString &AUrl, QString &AMessage)
{
    const auto [Thread, Answer] = NewWorkerThread(QStringLiteral("Connection test"), [AUrl] {
        QString Message;
        const bool Reached = TMainDataModule::TestConnection(AUrl, Message);
        return std::make_pair(Reached, Message);
    });
    QEventLoop Loop;
    connect(Thread, &QThread::finished, &Loop, &QEventLoop::quit);
    lblTestResult->setText(QStringLiteral("Connecting..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Thread->start();
    // Typing meanwhile would change what is being tested.
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    bool Reached = false;
    std::tie(Reached, AMessage) = Answer->Take();
    lblTestResult->setText(AMessage);
    return Reached;
}

void TDatabaseOptionFrame::Apply()
{
    if (!SetDBServer(ServerUrl()))
        throw EQMKError(QStringLiteral("Unable to write to %1").arg(GetSettingsFileName()));
}

bool TDatabaseOptionFrame::IsModified()
{
    return edtAddress->text() != FLoadedAddress || edtPassword->text() != FLoadedPassword;
}

void TDatabaseOptionFrame::btnTestClick()
{
    // A server that does not answer keeps the test for libpq's connect timeout. A page closed
    // meanwhile drops the answer; the thread still ends within the timeout and goes.
    RunOnThread(QStringLiteral("Connection test"), QStringLiteral("Connecting..."), [Url = ServerUrl()] {
        QString Message;
        TMainDataModule::TestConnection(Url, Message);
        return Message;
    });
}

void TDatabaseOptionFrame::btnCopyClick()
{
    const TMainDataModule &Running = QMKManager().DataModule();
    const QString Url = ServerUrl();
    const QString Source = Running.StoreName();
    const QString Target = TDatabaseUrl::Parse(Url).Redacted();
    if (Source == Target)
        throw EQMKError(
            QStringLiteral("The history is kept in [%1] already: name another database to copy it into.").arg(Target));
    if (!ShowConfirmDialog(
            QStringLiteral("Are you sure you want to copy the whole history from [%1] to [%2]?").arg(Source, Target),
            QStringLiteral("&Yes"), QStringLiteral("&No")))
        return;
    // The worker opens a connection of its own: the window's one serves the window meanwhile.
    // Opening reads only where the running store is, which stays while the dialog is open.
    FCopy = RunOnThread(QStringLiteral("History copy"), QStringLiteral("Copying..."), [&Running, Url, Source, Target] {
        try {
            TMainDataModule Copied;
            if (!Copied.OpenAgain(Running))
                throw EQMKError(QStringLiteral("Cannot open the database: %1").arg(Copied.LastError()));
            const int Rows = CopyStore(Copied, Url);
            return QStringLiteral("Copied %1 %2 from %3 to %4.")
                .arg(Rows)
                .arg(Rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                .arg(Source, Target);
        } catch (...) {
            return CurrentErrorMessage();
        }
    });
}

QThread *TDatabaseOptionFrame::RunOnThread(const QString &AName, const QString &AWaiting,
                                           std::function<QString()> AWork)
{
    // The work tells its own errors in its sentence.
    const auto [Thread, Answer] = NewWorkerThread(AName, std::move(AWork));
    connect(Thread, &QThread::finished, this, [this, Answer = Answer] {
        FBusy = false;
        lblTestResult->setText(Answer->Take());
        UpdateButtons();
    });
    FBusy = true;
    lblTestResult->setText(AWaiting);
    UpdateButtons();
    Thread->start();
    return Thread;
}

void TDatabaseOptionFrame::UpdateButtons()
{
    const bool HasAddress = !edtAddress->text().trimmed().isEmpty();
    btnTest->setEnabled(!FBusy && HasAddress);
    // Nothing is in use to copy before the program has opened its store.
    btnCopy->setEnabled(!FBusy && HasAddress && QMKManagerOrNull());
}

#include "moc_DatabaseOptionFrm.cpp"
