#pragma once

#include "HistoryImportClasses.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDateEdit;

// Chooses which commits of the current project's Git repository to import as versions.
class THistoryImportForm : public QDialog
{
    Q_OBJECT

public:
    explicit THistoryImportForm(QWidget *AParent = nullptr);
    void InitialInstance();

    // The choice (valid after OK).
    THistoryImportOptions Options() const;
    // OK: a start date that cannot be read is refused with a message, and the dialog stays open;
    // taken as empty, it would import from the first commit.
    void accept() override;

    QLabel *lblExplain;
    QRadioButton *rbAllCommits;
    QRadioButton *rbTaggedCommits;
    QLabel *lblSince;
    TDateEdit *edtSince;
    QLabel *lblSinceHint;
    QCheckBox *cbRecount;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
