#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file dialogs of the program. AFilter is one entry such as "Excel Files(*.xls)|*.xls", or
// several such entries joined by "|", the first being the one shown first;
// ADefaultExt, without a dot, is added by the dialog to a name typed without one (empty: none).
// Neither dialog asks before replacing a file: the callers decide. Empty when cancelled.
QString SelectSaveFileName(const QString &AFilter, const QString &ADefaultExt, const QString &ADefaultName);
QString SelectOpenFileName(const QString &AFilter, const QString &ADefaultExt);

struct TFileDialogRequest
{
    bool Save;
    QString Filter;
    QString DefaultExt;
    QString DefaultName;
};

// When set, chooses the file instead of showing a dialog (tests).
extern std::function<QString(const TFileDialogRequest &)> FileDialogHook;
