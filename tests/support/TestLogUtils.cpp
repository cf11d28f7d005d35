#include "TestLogUtils.h"

namespace {
TLogCapture *GCapture = nullptr;
}

TLogCapture::TLogCapture()
{
    Q_ASSERT(!GCapture);
    GCapture = this;
    FPrevious = qInstallMessageHandler(&TLogCapture::Handle);
}

TLogCapture::~TLogCapture()
{
    qInstallMessageHandler(FPrevious);
    GCapture = nullptr;
}

QList<TLoggedMessage> TLogCapture::Messages() const
{
    const std::lock_guard<std::mutex> Lock(FLock);
    return FMessages;
}

QList<TLoggedMessage> TLogCapture::Of(const QString &ACategory, QtMsgType AType) const
{
    QList<TLoggedMessage> Result;
    for (const TLoggedMessage &M : Messages())
        if (M.Category == ACategory && M.Type == AType)
            Result.append(M);
    return Result;
}

void TLogCapture::Handle(QtMsgType AType, const QMessageLogContext &AContext, const QString &AText)
{
    TLogCapture *Capture = GCapture;
    if (!Capture)
        return;
    const std::lock_guard<std::mutex> Lock(Capture->FLock);
    Capture->FMessages.append({AType, QString::fromUtf8(AContext.category ? AContext.category : ""), AText});
}
