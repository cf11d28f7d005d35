/*
 * Lets the user pick an existing folder from a tree of the file system. The selection in the tree
 * fills the read-only path field, and that field alone decides whether OK is enabled and what Path
 * returns. InitialInstance must run before the dialog is shown: it loads the model, chooses the
 * starting folder and sets up FFollow, the timer that keeps this folder in view while the listing
 * grows. SelectDirectory wraps the whole run for callers.
 */
#include "DirectorySelectFrm.h"

#include "EditUtils.h"
#include "FormUtils.h"
#include "QMKManagerClasses.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// When set, SelectDirectory takes the folder from here and shows no dialog; an empty text counts
// as cancelling.
std::function<QString()> TDirectorySelectForm::ChooseHook;

TDirectorySelectForm::TDirectorySelectForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(409, 436);
    lblPrompt = new QLabel(this);
    edtPath = new QLineEdit(this);
    FModel = new QFileSystemModel(this);
    // Folders whose names begin with "." are listed too: a project may live in one.
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | QDir::Hidden);
    // The tree is for choosing only: nothing on the disk can be renamed, moved or deleted through
    // it.
    FModel->setReadOnly(true);
    tvFolders = new QTreeView(this);
    tvFolders->setModel(FModel);
    tvFolders->setHeaderHidden(true);
    // Column 0 holds the names; the model's other columns, such as size and date, are hidden.
    for (int Column = 1; Column < FModel->columnCount(); ++Column)
        tvFolders->hideColumn(Column);
    tvFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    tvFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The chosen folder stays marked when the focus moves to the buttons.
    QPalette Palette = tvFolders->palette();
    for (auto Role : {QPalette::Highlight, QPalette::HighlightedText})
        Palette.setColor(QPalette::Inactive, Role, Palette.color(QPalette::Active, Role));
    tvFolders->setPalette(Palette);
    btnOK = new QPushButton(this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals lead to the same slot. It reads the selection afresh each time, so running
    // twice for one click does no harm.
    connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TDirectorySelectForm::tvFoldersSelectionChanged);
    connect(tvFolders->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TDirectorySelectForm::tvFoldersSelectionChanged);

    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->setSpacing(6);
    Layout->addWidget(lblPrompt);
    Layout->addWidget(edtPath);
    Layout->addWidget(tvFolders, 1);
    Layout->addLayout(Buttons);
}

void TDirectorySelectForm::InitialInstance()
{
    ApplyStandardFont(this);
    setWindowTitle(QStringLiteral("Select A Directory"));
    lblPrompt->setText(QStringLiteral("Please select your source code directory:"));
    btnOK->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    SetEditReadOnly(edtPath, true);
    // The computer's root is the one top node. The current project's folder, else the user's
    // home, is unfolded, chosen and shown to start from.
    FModel->setRootPath(QDir::rootPath());
    // The home folder stands unless a project is loaded whose path is set and is still a folder on
    // the disk.
    QString Start = QDir::homePath();
    if (TQMKManager *Manager = QMKManagerOrNull()) {
        const QFileInfo Project(Manager->Project().Path());
        if (!Manager->Project().Path().isEmpty() && Project.isDir())
            Start = Project.absoluteFilePath();
    }
    const QModelIndex StartNode = FModel->index(Start);
    // Walks up from the starting folder: for /home/user/src it expands /home/user, /home and then
    // the root. The starting folder itself is not expanded here.
    for (QModelIndex Folder = StartNode.parent(); Folder.isValid(); Folder = Folder.parent())
        tvFolders->expand(Folder);
    tvFolders->setCurrentIndex(StartNode); // shown when the window is (showEvent)
    // The folders are listed in the background, and folders listed above the chosen one move it:
    // it is shown again each time, until the user moves in the tree.
    FFollow = new QTimer(this);
    // Single shot with no delay: a burst of inserted rows restarts the timer and ends in one
    // scroll, once control is back in the event loop.
    FFollow->setSingleShot(true);
    FFollow->setInterval(0);
    connect(FFollow, &QTimer::timeout, this, &TDirectorySelectForm::ShowCurrentFolder);
    // FFollow is the context of this connection and the receiver of the next, which lets
    // eventFilter cut both at once. With /home/user/src chosen, rows added under /home scroll the
    // tree again, while rows under /var do not.
    connect(FModel, &QAbstractItemModel::rowsInserted, FFollow, [this](const QModelIndex &AParent) {
        if (FModel->filePath(tvFolders->currentIndex()).startsWith(FModel->filePath(AParent)))
            FFollow->start();
    });
    // Sorting a folder's entries moves them too.
    connect(FModel, &QAbstractItemModel::layoutChanged, FFollow, qOverload<>(&QTimer::start));
    // Keys reach the tree itself, but mouse and wheel events go to its viewport, so both are
    // watched.
    tvFolders->installEventFilter(this);
    tvFolders->viewport()->installEventFilter(this);
    UpdateButtons();
}

// Ends the automatic scrolling for good at the first click, wheel turn or key in the tree, so that
// late listings do not pull the view away from the user. The event is only observed and goes on to
// the tree as usual.
bool TDirectorySelectForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const QEvent::Type Type = AEvent->type();
    if (FFollow && (Type == QEvent::MouseButtonPress || Type == QEvent::Wheel || Type == QEvent::KeyPress)) {
        disconnect(FModel, nullptr, FFollow, nullptr);
        // A scroll already waiting would otherwise still run after the user has taken over.
        FFollow->stop();
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TDirectorySelectForm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Put off until the event loop runs again, when the tree has its final size and centring can
    // work.
    QTimer::singleShot(0, this, &TDirectorySelectForm::ShowCurrentFolder);
}

void TDirectorySelectForm::ShowCurrentFolder()
{
    if (tvFolders->currentIndex().isValid())
        tvFolders->scrollTo(tvFolders->currentIndex(), QAbstractItemView::PositionAtCenter);
}

QString TDirectorySelectForm::Path() const
{
    return edtPath->text();
}

// Copies the selected folder into the path field, or empties the field when nothing is selected. A
// selected row yields one index per column, and the model gives the same path for each, so the
// first will do.
void TDirectorySelectForm::tvFoldersSelectionChanged()
{
    const QModelIndexList Selected = tvFolders->selectionModel()->selectedIndexes();
    const QModelIndex Node = Selected.isEmpty() ? QModelIndex() : Selected.constFirst();
    edtPath->setText(Node.isValid() && FModel->isDir(Node) ? QDir::toNativeSeparators(FModel->filePath(Node))
                                                           : QString());
    UpdateButtons();
}

void TDirectorySelectForm::UpdateButtons()
{
    // With no folder chosen OK stays disabled, so the dialog cannot be accepted through it with an
    // empty path.
    btnOK->setEnabled(!edtPath->text().isEmpty());
}

// Returns true and sets APath only when a folder was chosen; after a cancel the caller's value is
// left as it was. A path from the dialog has the platform's own separators.
bool SelectDirectory(QString &APath)
{
    QString Chosen;
    if (TDirectorySelectForm::ChooseHook) {
        Chosen = TDirectorySelectForm::ChooseHook();
    } else {
        TDirectorySelectForm Form(DialogParent());
        Form.InitialInstance();
        if (Form.exec() == QDialog::Accepted)
            Chosen = Form.Path();
    }
    if (Chosen.isEmpty())
        return false;
    APath = Chosen;
    return true;
}

#include "moc_DirectorySelectFrm.cpp"
