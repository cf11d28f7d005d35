#pragma once

#include <QString>

#include <stdexcept>

// The error every part of the program raises for an expected failure; Message is shown as is.
class EQMKError : public std::runtime_error
{
public:
    explicit EQMKError(const QString &AMessage) : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};
