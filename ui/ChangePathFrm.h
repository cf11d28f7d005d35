#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Chooses a new root directory for the current project.
class TChangePathForm : public QDialog
{
    Q_OBJECT

public:
    explicit TChangePathForm(QWidget *AParent = nullptr);
    void InitialInstance();

    // The chosen directory (valid after OK).
    QString NewPath() const;

    QLabel *lblCurrentPath;
    QLineEdit *edtCurrentPath;
    QLabel *lblNewPath;
    QLineEdit *edtNewPath;
    QToolButton *btnBrowse;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void btnBrowseClick();
    void UpdateButtons();
};
