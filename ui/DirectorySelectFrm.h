#pragma once

#include <QDialog>

#include <functional>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;

// Picks a directory from the tree of the file system (folders only).
class TDirectorySelectForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDirectorySelectForm(QWidget *AParent = nullptr);
    void InitialInstance();

    // The chosen directory (valid after OK).
    QString Path() const;

    // When set, SelectDirectory asks it instead of showing the dialog; an empty text cancels.
    static std::function<QString()> ChooseHook;

    QLabel *lblPrompt;
    QLineEdit *edtPath;
    QTreeView *tvFolders;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    // The chosen folder is scrolled into view once the tree has its size.
    void showEvent(QShowEvent *AEvent) override;
    // A click, the wheel or a key in the tree ends the following of the chosen folder.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ShowCurrentFolder();
    QTimer *FFollow = nullptr;
    void tvFoldersSelectionChanged();
    void UpdateButtons();

    QFileSystemModel *FModel;
};

// Shows the directory chooser; true with APath set when the user chose one, else APath is left alone.
bool SelectDirectory(QString &APath);
