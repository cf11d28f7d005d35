#pragma once

// What the program logs while an object of this class lives, from any thread; the handler there
// was before is back when it goes.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <mutex>

struct TLoggedMessage
{
    QtMsgType Type;
    QString Category;
    QString Text;
};

class TLogCapture
{
public:
    TLogCapture();
    ~TLogCapture();
    TLogCapture(const TLogCapture &) = delete;
    TLogCapture &operator=(const TLogCapture &) = delete;

    QList<TLoggedMessage> Messages() const;
    // The messages of ACategory of type AType.
    QList<TLoggedMessage> Of(const QString &ACategory, QtMsgType AType = QtWarningMsg) const;

private:
    static void Handle(QtMsgType AType, const QMessageLogContext &AContext, const QString &AText);

    mutable std::mutex FLock;
    QList<TLoggedMessage> FMessages;
    QtMessageHandler FPrevious = nullptr;
};
