#include "GuiTestUtils.h"

#include "TestStoreUtils.h"

#include "MainFrm.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The ink of AText drawn black on white in AFont: the darkness summed over its pixels.
qint64 TextInk(const QFont &AFont, const QString &AText)
{
    const QFontMetrics Metrics(AFont);
    QImage Image(Metrics.horizontalAdvance(AText) + 8, Metrics.height() + 8, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    Painter.setFont(AFont);
    Painter.setPen(Qt::black);
    Painter.drawText(4, 4 + Metrics.ascent(), AText);
    Painter.end();
    qint64 Ink = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            Ink += 255 - qGray(Image.pixel(X, Y));
    return Ink;
}

} // namespace

TGuiTestEnvironment::TGuiTestEnvironment()
{
    PrepareTestStore(DataFolder());
    FManager = std::make_unique<TQMKManager>();
    FManager->Counters().AddStandardCounters();
    SetQMKManager(FManager.get());
    TQMKManager::VisitLinkHandler = [this](const QString &ALink) {
        VisitedLinks << ALink;
        return LinksOpen;
    };
}

TGuiTestEnvironment::~TGuiTestEnvironment()
{
    TQMKManager::VisitLinkHandler = nullptr;
    ReleaseManager();
}

void TGuiTestEnvironment::ReleaseManager()
{
    SetQMKManager(nullptr);
    FManager.reset();
}

TDialogAnswers::TDialogAnswers()
{
    DialogAnswerHook = [this](const TDialogRequest &ARequest) {
        Requests << ARequest;
        if (ARequest.Kind == TDialogKind::dkInfo)
            return true;
        if (FAnswers.isEmpty()) {
            Unexpected << ARequest.Info;
            return false;
        }
        return FAnswers.dequeue();
    };
    FileDialogHook = [this](const TFileDialogRequest &ARequest) {
        FileRequests << ARequest;
        if (FFiles.isEmpty()) {
            Unexpected << QStringLiteral("file dialog ") + ARequest.Filter;
            return TFileDialogChoice();
        }
        return FFiles.dequeue();
    };
}

TDialogAnswers::~TDialogAnswers()
{
    DialogAnswerHook = nullptr;
    FileDialogHook = nullptr;
}

QStringList TDialogAnswers::Texts() const
{
    QStringList Result;
    for (const TDialogRequest &R : Requests)
        Result << R.Info;
    return Result;
}

void TDialogAnswers::Clear()
{
    Requests.clear();
    FileRequests.clear();
}

bool DrawnBold(const QLabel *ALabel)
{
    const QString Text = QString(ALabel->text()).remove(u'&');
    QFont Plain = ALabel->font();
    Plain.setWeight(QFont::Normal);
    // A bold face draws about half as much ink again; the same strokes give the same ink.
    return TextInk(ALabel->font(), Text) * 10 > TextInk(Plain, Text) * 12;
}

std::unique_ptr<TMainForm> StartMainWindow()
{
    auto Form = std::make_unique<TMainForm>();
    QSignalSpy Done(Form.get(), &TMainForm::ModificationCheckDone);
    Form->show();
    // Its first activation, and the look for changes it brings, come before the test goes on: a
    // late one under load would look at what the test stores next.
    Form->activateWindow();
    if (!QTest::qWaitForWindowActive(Form.get()))
        qWarning("the main window did not become active");
    QCoreApplication::processEvents(); // the look the activation posted
    if (Done.isEmpty() && !Done.wait(20000))
        qWarning("the start-up check did not end");
    return Form;
}

void Reactivate(QWidget *AWindow)
{
    QWidget Other;
    Other.show();
    Other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Other));
    AWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(AWindow));
}
