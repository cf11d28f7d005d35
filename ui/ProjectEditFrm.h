#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TProject;

// Fills a project record: name, directory, notes and what of the directory is not counted. An
// empty ID means a new project.
class TProjectEditForm : public QDialog
{
    Q_OBJECT

public:
    explicit TProjectEditForm(QWidget *AParent = nullptr);
    // AProject is written on OK only; it must outlive the dialog.
    void InitialInstance(TProject &AProject);

    QLabel *lblName;
    QLineEdit *edtName;
    QLabel *lblPath;
    QLineEdit *edtPath;
    QToolButton *btnBrowse;
    QLabel *lblNotes;
    QPlainTextEdit *memNotes;
    QCheckBox *chkIgnoreFiles;
    QLabel *lblExcludes;
    QPlainTextEdit *memExcludes; // one pattern a line
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void btnBrowseClick();
    void btnOKClick();
    void UpdateButtons();

    TProject *FProject = nullptr;
};

// Shows the dialog for AProject; true when the user confirmed it (the record is then filled).
bool EditProject(TProject &AProject, QWidget *AParent);
// Asks for a new project; on OK stores it and makes it the current, opened project.
bool AddNewProject(QWidget *AParent);
