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

// The text of the error being handled, for a catch block that must not let anything escape (a
// thread, an event handler): an EQMKError's message, a standard exception's text, or a general
// text for anything else. Never empty, so that an empty text can stand for success.
QString CurrentErrorMessage();
