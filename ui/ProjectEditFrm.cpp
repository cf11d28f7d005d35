/*
 * Lets the user enter or change a project's name, directory, notes and exclusions in a modal
 * dialog. InitialInstance fills the fields from a TProject and keeps a pointer to it; OK writes
 * the fields back into that same object, while Cancel leaves it untouched. EditProject wraps this
 * sequence and reports whether OK was chosen. AddNewProject runs it on a fresh project and hands
 * the result to the manager.
 */
#include "ProjectEditFrm.h"

#include "DialogUtils.h"
#include "DirectorySelectFrm.h"
#include "EditUtils.h"
#include "FormUtils.h"
#include "PictureUtils.h"
#include "ProjectDSClasses.h"
#include "ProjectRulesUtils.h"
#include "QMKManagerClasses.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

TProjectEditForm::TProjectEditForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(375, 406);
    lblName = new QLabel(this);
    edtName = new QLineEdit(this);
    lblName->setBuddy(edtName);
    lblPath = new QLabel(this);
    edtPath = new QLineEdit(this);
    lblPath->setBuddy(edtPath);
    btnBrowse = new QToolButton(this);
    btnBrowse->setIcon(PictureIcon(TPicture::ppFolder));
    // A tool button normally takes the focus from the Tab key alone; this lets a click give it the
    // focus too.
    btnBrowse->setFocusPolicy(Qt::StrongFocus);
    lblNotes = new QLabel(this);
    memNotes = new QPlainTextEdit(this);
    memNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the next control, as in the other boxes, instead of typing a tab into the notes.
    memNotes->setTabChangesFocus(true);
    lblNotes->setBuddy(memNotes);
    chkIgnoreFiles = new QCheckBox(this);
    lblExcludes = new QLabel(this);
    memExcludes = new QPlainTextEdit(this);
    // Each line is one pattern, and a wrapped one would look like two.
    memExcludes->setLineWrapMode(QPlainTextEdit::NoWrap);
    memExcludes->setTabChangesFocus(true);
    lblExcludes->setBuddy(memExcludes);
    btnOK = new QPushButton(this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    connect(edtName, &QLineEdit::textChanged, this, &TProjectEditForm::UpdateButtons);
    connect(btnBrowse, &QToolButton::clicked, this, CommandSlot(this, &TProjectEditForm::btnBrowseClick));
    connect(btnOK, &QPushButton::clicked, this, CommandSlot(this, &TProjectEditForm::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *Grid = new QGridLayout(this);
    Grid->setContentsMargins(10, 10, 10, 10);
    Grid->setHorizontalSpacing(6);
    Grid->setVerticalSpacing(4);
    Grid->addWidget(lblName, 0, 0, 1, 2);
    Grid->addWidget(edtName, 1, 0, 1, 2);
    Grid->addWidget(lblPath, 2, 0, 1, 2);
    Grid->addWidget(edtPath, 3, 0);
    Grid->addWidget(btnBrowse, 3, 1);
    Grid->addWidget(lblNotes, 4, 0, 1, 2);
    Grid->addWidget(memNotes, 5, 0, 1, 2);
    Grid->addWidget(chkIgnoreFiles, 6, 0, 1, 2);
    Grid->addWidget(lblExcludes, 7, 0, 1, 2);
    Grid->addWidget(memExcludes, 8, 0, 1, 2);
    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Grid->addLayout(Buttons, 9, 0, 1, 2);
    Grid->setRowStretch(5, 1);
    Grid->setRowStretch(8, 1);
    Grid->setRowMinimumHeight(9, 32);
}

void TProjectEditForm::InitialInstance(TProject &AProject)
{
    ApplyStandardFont(this);
    lblName->setText(QStringLiteral("Project &Name *"));
    lblPath->setText(QStringLiteral("&Directory *"));
    lblNotes->setText(QStringLiteral("No&tes"));
    chkIgnoreFiles->setText(QStringLiteral("&Skip files ignored by Git"));
    lblExcludes->setText(QStringLiteral("E&xcluded"));
    memExcludes->setToolTip(QStringLiteral("One pattern a line, as in a .gitignore file"));
    btnOK->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    // The limits go in before the texts, because a QLineEdit cuts its text to its maximum length.
    // The wider limit for edtPath follows this general call so that it has the last word.
    LimitEditLengths(this);
    // Nobody types into the directory field; a chosen path deeper than 255 characters must
    // not be cut to another directory.
    edtPath->setMaxLength(32767);
    BoldRequiredLabels(this);
    SetEditReadOnly(edtPath, true);
    const int Side = edtPath->sizeHint().height();
    btnBrowse->setFixedSize(Side, Side);
    // A pointer, not a copy: the project must outlive the dialog's use. EditProject ensures this
    // by running the dialog to its end before returning.
    FProject = &AProject;
    // An empty ID marks a project that has not been created yet.
    if (!AProject.ID().isEmpty()) {
        setWindowTitle(QStringLiteral("Edit Project Information"));
        edtName->setText(AProject.Name());
        edtPath->setText(AProject.Path());
        memNotes->setPlainText(AProject.Notes());
    } else {
        setWindowTitle(QStringLiteral("New Project"));
        edtName->clear();
        edtPath->clear();
        memNotes->clear();
    }
    // Read from the project in both cases, so that a preset made for a new project, as in
    // AddNewProject, reaches the box.
    chkIgnoreFiles->setChecked(AProject.UseIgnoreFiles());
    memExcludes->setPlainText(AProject.ExcludesText());
    // Called directly because edtPath has no signal connected, and setting an unchanged name emits
    // none.
    UpdateButtons();
}

void TProjectEditForm::btnBrowseClick()
{
    QString Path;
    // Backing out of the selection keeps the directory already in the field.
    if (!SelectDirectory(Path))
        return;
    edtPath->setText(Path);
    UpdateButtons();
}

void TProjectEditForm::btnOKClick()
{
    if (!btnOK->isEnabled() || !FProject)
        return;
    // The name is checked before the first setter runs, so an exception from the check would leave
    // the project as it was.
    FProject->SetName(CheckedProjectName(edtName->text()));
    FProject->SetPath(edtPath->text());
    FProject->SetNotes(memNotes->toPlainText());
    FProject->SetUseIgnoreFiles(chkIgnoreFiles->isChecked());
    QStringList Excludes;
    // Blank lines are dropped, and the others are kept with their spaces: "build/", an empty line
    // and "*.tmp" become two patterns.
    for (const QString &Line : memExcludes->toPlainText().split(u'\n'))
        if (!Line.trimmed().isEmpty())
            Excludes.append(Line);
    FProject->SetExcludes(Excludes);
    accept();
}

void TProjectEditForm::UpdateButtons()
{
    // Name and directory are both required. The name is tested as TrimmedName returns it, so one
    // that trims to nothing counts as missing.
    btnOK->setEnabled(!TrimmedName(edtName->text()).isEmpty() && !edtPath->text().isEmpty());
}

// Changes the object in memory and nothing more; storing it is left to the caller.
bool EditProject(TProject &AProject, QWidget *AParent)
{
    TProjectEditForm Form(AParent);
    Form.InitialInstance(AProject);
    return Form.exec() == QDialog::Accepted;
}

bool AddNewProject(QWidget *AParent)
{
    TProject Project;
    Project.SetUseIgnoreFiles(true);
    if (!EditProject(Project, AParent))
        return false;
    // Reached after OK alone, so a cancelled dialog creates no project.
    QMKManager().CreateProject(Project);
    return true;
}

#include "moc_ProjectEditFrm.cpp"
