#pragma once

#include <QDialog>

#include <memory>

class QPushButton;
class TGridView;
class TProjectDataSource;
class TProjectList;

// The project explorer: opens, adds, edits and deletes projects. Result: Accepted when a new
// project was added and opened, mrYes when an existing one was opened, Rejected otherwise.
// Every change it makes is stored at once, whatever the result.
class TProjectForm : public QDialog
{
    Q_OBJECT

public:
    explicit TProjectForm(QWidget *AParent = nullptr);
    ~TProjectForm() override;
    void InitialInstance();

    TGridView *ProjectGrid;
    QPushButton *btnOpen;
    QPushButton *btnAdd;
    QPushButton *btnEdit;
    QPushButton *btnDelete;
    QPushButton *btnCancel;

private:
    void btnOpenClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void ProjectGridCellDoubleClicked(int ARecordIndex);
    void OpenProject(int ARecordIndex);
    void UpdateButtons();

    std::unique_ptr<TProjectList> FProjectList;
    std::unique_ptr<TProjectDataSource> FProjectDataSource;
};
