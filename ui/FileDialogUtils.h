#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file dialogs of the program. AFilter is one entry such as "Excel Files(*.xls)|*.xls", or
// several such entries joined by "|", the first being the one shown first;
// ADefaultExt, without a dot, is added by the dialog to a name typed without one (empty: none).
// Neither dialog asks before replacing a file: the callers decide. Empty when cancelled.
// AChosenFilter, when given, receives the index of the entry chosen last in the dialog.
QString SelectSaveFileName(const QString &AFilter, const QString &ADefaultExt, const QString &ADefaultName,
                           int *AChosenFilter = nullptr);
QString SelectOpenFileName(const QString &AFilter, const QString &ADefaultExt);

struct TFileDialogRequest
{
    bool Save;
    QString Filter;
    QString DefaultExt;
    QString DefaultName;
};

// What the user chose: the file (empty when cancelled) and the index of the filter's entry.
struct TFileDialogChoice
{
    TFileDialogChoice(const QString &AFileName = QString(), int AFilter = 0) : FileName(AFileName), Filter(AFilter) {}
    QString FileName;
    int Filter;
};

// When set, chooses the file instead of showing a dialog (tests).
extern std::function<TFileDialogChoice(const TFileDialogRequest &)> FileDialogHook;
