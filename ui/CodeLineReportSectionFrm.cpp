/*
 * Shows a project's versions at the left and the line counts of the selected version's files at
 * the right. InitialInstance creates the lists and data sources and must run before a section is
 * opened or reloaded. From then on the focus in the version list drives the rest: each change
 * reloads the file list and the footer ratios. Renaming and deleting change the stored version
 * first and the shown list afterwards.
 */
#include "CodeLineReportSectionFrm.h"

#include "CurrentVersionChangeListenerClasses.h"
#include "DialogUtils.h"
#include "DisplayFormatUtils.h"
#include "EditUtils.h"
#include "FormUtils.h"
#include "GridUtils.h"
#include "GridViewClasses.h"
#include "PictureUtils.h"
#include "ProjectVersionDataSource.h"
#include "QMKManagerClasses.h"
#include "RenameFrm.h"
#include "SourceFileDataSource.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Also the key under which the file grid's column widths are saved and loaded, so changing it
// loses the stored widths.
const QString CSectionName = QStringLiteral("CodeLineReportSectionForm");
// The sign is only appended text here: ShowFooterRatios multiplies by 100 itself.
const QString CRatioFormat = QStringLiteral(",0.00%");

// Footer cells that ShowFooterRatios fills (footers are numbered in column order): the ratios of
// source, comment, TODO, blank and mixed lines.
const int CRatioFooters[] = {3, 5, 7, 9, 11};

} // namespace

// Builds the widgets, actions and connections only; captions, fonts and data wait for
// InitialInstance.
TCodeLineReportSectionForm::TCodeLineReportSectionForm(QWidget *AParent) : TSectionBaseForm(AParent)
{
    setObjectName(CSectionName);

    grpData = new QGroupBox(this);
    grpData->setObjectName(QStringLiteral("grpData"));
    grpData->setMinimumWidth(160);
    VersionTable = new TGridView(grpData);
    VersionTable->setObjectName(QStringLiteral("VersionTable"));
    VersionTable->AddColumn(QStringLiteral("colVersionName"), QString());
    auto *GroupLayout = new QVBoxLayout(grpData);
    GroupLayout->setContentsMargins(2, 2, 2, 2);
    GroupLayout->addWidget(VersionTable);

    auto *Right = new QWidget(this);
    auto *Strip = new QWidget(Right);
    Strip->setFixedHeight(36);
    lblPath = new QLabel(Strip);
    edtPath = new QLineEdit(Strip);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    // Lets the underlined letter in the label's caption move the focus to the path.
    lblPath->setBuddy(edtPath);
    auto *StripLayout = new QHBoxLayout(Strip);
    StripLayout->setContentsMargins(8, 0, 4, 0);
    StripLayout->addWidget(lblPath);
    StripLayout->addWidget(edtPath, 1);

    SourceFileTable = new TGridView(Right);
    SourceFileTable->setObjectName(QStringLiteral("SourceFileTable"));
    AddReportColumns(SourceFileTable, CodeLineReportColumns());
    SourceFileTable->SetSortingEnabled(true);
    SourceFileTable->SetFooterVisible(true);
    auto *RightLayout = new QVBoxLayout(Right);
    RightLayout->setContentsMargins(0, 0, 0, 0);
    RightLayout->setSpacing(0);
    RightLayout->addWidget(Strip);
    RightLayout->addWidget(SourceFileTable, 1);

    Splitter1 = CreateSplitter(grpData, Right);

    // The file name is passed as a function, not a string, because the selected version isn't
    // known yet and changes later.
    const TGridExportActions Exports = CreateGridExportActions(this, SourceFileTable,
                                                               [this] { return ExportFileName(); });
    ExportExcelAction = Exports.Excel;
    ExportHTMLAction = Exports.HTML;
    ExportTXTAction = Exports.TXT;
    ExportCSVAction = Exports.CSV;
    RenameAction = new QAction(PictureIcon(TPicture::ppRename), QString(), this);
    DeleteAction = new QAction(PictureIcon(TPicture::ppDelete), QString(), this);
    connect(RenameAction, &QAction::triggered, this,
            CommandSlot(this, &TCodeLineReportSectionForm::RenameActionExecute));
    connect(DeleteAction, &QAction::triggered, this,
            CommandSlot(this, &TCodeLineReportSectionForm::DeleteActionExecute));

    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));
    MainPopupMenu->addActions({ExportExcelAction, ExportHTMLAction, ExportTXTAction, ExportCSVAction});
    GroupPopupMenu = new QMenu(this);
    GroupPopupMenu->setObjectName(QStringLiteral("GroupPopupMenu"));
    GroupPopupMenu->addActions({RenameAction, DeleteAction});

    // The file grid's menu uses Qt's context menu request, while the version list's menu is opened
    // by eventFilter.
    QTableView *FileView = SourceFileTable->Table();
    FileView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileView, &QWidget::customContextMenuRequested, this,
            [this, FileView](const QPoint &APos) { MainPopupMenu->popup(FileView->viewport()->mapToGlobal(APos)); });
    // Mouse events of a table arrive at its viewport, so a filter on the table itself would miss
    // them.
    VersionTable->Table()->viewport()->installEventFilter(this);

    SourceFileTable->SetHeaderWrapping(true);

    connect(VersionTable, &TGridView::FocusedRecordChanged, this,
            CommandSlot(this, &TCodeLineReportSectionForm::VersionTableFocusedRecordChanged));
    connect(SourceFileTable, &TGridView::CellDoubleClicked, this,
            CommandSlot(this, &TCodeLineReportSectionForm::SourceFileTableCellDblClick));
}

// Saves the column widths if InitialInstance has run, then takes the data down in the reverse of
// its dependencies.
TCodeLineReportSectionForm::~TCodeLineReportSectionForm()
{
    // A section never set up would overwrite the stored widths with the defaults.
    if (FProjectVersionList)
        SaveColumnWidths(CSectionName, SourceFileTable);
    // The data sources stop listening before their lists go.
    FProjectVersionDS.reset();
    FSourceFileDS.reset();
    FProjectVersionList.reset();
    FSourceFileList.reset();
}

void TCodeLineReportSectionForm::InitialInstance()
{
    // The bold and plain fonts below are derived from font(), so the standard font has to be in
    // place first.
    ApplyStandardFont(this);
    MainPopupMenu->setFont(font());
    edtPath->setFont(BoldFont(font()));
    // The pane's caption stands out; its list keeps the plain font, set as not bold, or it would
    // take the weight from the caption's font.
    grpData->setFont(BoldFont(font()));
    QFont Plain = font();
    Plain.setBold(false);
    VersionTable->setFont(Plain);
    SetCaptions();
    SetEditReadOnly(edtPath, true);

    // Each data source is built on a reference to its list, so the list must exist before it and
    // outlive it.
    FProjectVersionList = std::make_unique<TProjectVersionList>();
    FProjectVersionDS = std::make_unique<TProjectVersionDataSource>(*FProjectVersionList);
    VersionTable->SetDataSource(FProjectVersionDS.get());

    FSourceFileList = std::make_unique<TSourceFileList>();
    FSourceFileDS = std::make_unique<TSourceFileDataSource>(*FSourceFileList);
    SourceFileTable->SetDataSource(FSourceFileDS.get());
}

void TCodeLineReportSectionForm::SetCaptions()
{
    SetReportCaptions(SourceFileTable, CodeLineReportColumns());
    grpData->setTitle(QStringLiteral("Quillmark"));
    lblPath->setText(QStringLiteral("Current &Directory: "));
    VersionTable->SetColumnCaption(0, QStringLiteral("Version List"));

    // Brings back the widths that the destructor saved under the same name.
    LoadColumnWidths(CSectionName, SourceFileTable);

    RenameAction->setText(QStringLiteral("&Rename..."));
    DeleteAction->setText(QStringLiteral("&Delete"));
}

void TCodeLineReportSectionForm::OpenSection()
{
    ReloadVersions();
}

// Unlike OpenSection, this ends on the first version whatever was selected before.
void TCodeLineReportSectionForm::RefreshSection()
{
    ReloadVersions();
    VersionTable->FocusRow(0);
}

// Passes true to keep the user's selected version across the reload, where the other two calls
// leave the default.
void TCodeLineReportSectionForm::ReloadSection()
{
    ReloadVersions(true);
}

// The listener is not owned. It may be null, and otherwise must stay alive as long as this form
// can delete versions.
void TCodeLineReportSectionForm::SetCurrentVersionChangeListener(ICurrentVersionChangeListener *AListener)
{
    FCurrentVersionChangeListener = AListener;
}

// A negative result means that no version is selected; callers test for it before they index the
// list.
int TCodeLineReportSectionForm::SelectedVersionIndex() const
{
    return SelectedIndexIn(VersionTable, FProjectVersionList.get());
}

// Null when nothing is selected. The pointer comes out of FProjectVersionList, so don't hold it
// across a reload or a delete.
TProjectVersion *TCodeLineReportSectionForm::SelectedVersion() const
{
    const int Index = SelectedVersionIndex();
    return Index >= 0 ? FProjectVersionList->Items(Index) : nullptr;
}

// Asked for by the export actions through the function given in the constructor; empty when no
// version is selected.
QString TCodeLineReportSectionForm::ExportFileName() const
{
    const TProjectVersion *Version = SelectedVersion();
    return Version ? Version->Name() : QString();
}

// Loading the versions moves the focus, and the focus change loads the files.
void TCodeLineReportSectionForm::ReloadVersions(bool AKeepSelected)
{
    ReloadVersionList(VersionTable, *FProjectVersionList, AKeepSelected);
    // If the reload left no row selected, the first one is focused, so that the file grid has a
    // version to show.
    if (VersionTable->SelectedRecordIndex() < 0)
        VersionTable->FocusRow(0);
    // Read again on each reload, because the project or its directory may have changed since.
    edtPath->setText(QMKManager().Project().Path());
}

// Runs for user clicks as well as for focus moves made by code, such as those in ReloadVersions
// and DeleteActionExecute.
void TCodeLineReportSectionForm::VersionTableFocusedRecordChanged()
{
    const TProjectVersion *Version = SelectedVersion();
    {
        // Covers only the change of the list; its scope ends before a row is focused and the
        // footers are filled, so both work on the finished grid.
        TGridUpdate Update(SourceFileTable);
        // Without a version the list is emptied, or the files of the previous one would stay on
        // show.
        if (Version)
            QMKManager().RefreshSourceFileList(*FSourceFileList, Version->ID());
        else
            FSourceFileList->Clear();
    }
    if (!Version)
        return;
    SourceFileTable->FocusRow(0);
    // Comes last, once the grid holds the new files, so that the ratios are written over the
    // finished footer.
    ShowFooterRatios();
}

// The version's overall ratios, from its stored totals rather than from the files' ratios.
void TCodeLineReportSectionForm::ShowFooterRatios()
{
    const TProjectVersion *V = SelectedVersion();
    // A version without nominal lines would divide by zero; its ratio footers are left untouched.
    if (!V || V->NominalLines() <= 0)
        return;
    // The order must match CRatioFooters, since both are walked with the same index. With 150
    // source lines out of 600 nominal lines, footer 3 gets 150 / 600 * 100, shown as 25.00%.
    const qint64 Lines[] = {V->SourceLines(), V->CommentLines(), V->ToDoLines(), V->BlankLines(), V->MixedLines()};
    for (int I = 0; I < 5; ++I)
        SourceFileTable->SetFooterText(CRatioFooters[I],
                                       FormatNumber(double(Lines[I]) / double(V->NominalLines()) * 100, CRatioFormat));
}

bool TCodeLineReportSectionForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // VersionTableMouseUp: the version menu opens where the right button is released.
    if (AWatched == VersionTable->Table()->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        // The cast relies on the type test just made. The event is not consumed: it still goes to
        // the base class, so the table's own handling goes on.
        const auto *Event = static_cast<QMouseEvent *>(AEvent);
        if (Event->button() == Qt::RightButton)
            GroupPopupMenu->popup(Event->globalPosition().toPoint());
    }
    return TSectionBaseForm::eventFilter(AWatched, AEvent);
}

// Acts on the selected record, not on the cell that was clicked, so a double click in whichever
// column opens the same file.
void TCodeLineReportSectionForm::SourceFileTableCellDblClick()
{
    const int Index = SourceFileTable->SelectedRecordIndex();
    // Guards against no selection, which is negative, and against an index beyond the present
    // list.
    if (Index < 0 || Index >= FSourceFileList->Count())
        return;
    OpenLinkOrTell(FSourceFileList->Items(Index)->FileName());
}

void TCodeLineReportSectionForm::RenameActionExecute()
{
    TProjectVersion *Version = SelectedVersion();
    if (!Version)
        return;
    TRenameForm Form(DialogParent());
    Form.InitialInstance(Version->Name());
    // Stored from the dialog, which stays open for another name when this one is taken. The list
    // shows the new name only once it is stored.
    TProjectVersion Renamed;
    // The new name is tried on a copy, so a refused or cancelled rename leaves the listed version
    // as it was.
    Renamed.Clone(*Version);
    // Captures the copy by reference, which holds because exec() returns before Renamed goes out
    // of scope.
    Form.SetStore([&Renamed](const QString &AName) {
        Renamed.SetName(AName);
        QMKManager().UpdateProjectVersionName(Renamed);
    });
    if (Form.exec() != QDialog::Accepted)
        return;
    TGridUpdate Update(VersionTable);
    // After acceptance the copy carries the name that was last handed to the store function.
    Version->SetName(Renamed.Name());
}

// Refuses to delete the only version, asks for confirmation, then removes the stored version,
// tells the listener and removes the row, in that order.
void TCodeLineReportSectionForm::DeleteActionExecute()
{
    const TProjectVersion *Version = SelectedVersion();
    if (!Version)
        return;
    // A project keeps at least one version, so this check comes before the question is asked.
    if (FProjectVersionList->Count() == 1) {
        ShowInfoDialog(QStringLiteral("This is the last one version, it can't be deleted!"));
        return;
    }
    if (!ShowConfirmDialog(QStringLiteral("Are you sure you want to delete the [%1] version?").arg(Version->Name()),
                           QStringLiteral("&Yes"), QStringLiteral("&No")))
        return;

    // Compared before the deletion, as afterwards LastVersion could no longer name the deleted
    // one.
    const TProjectVersion *Last = QMKManager().LastVersion();
    const bool WasNewest = Last && Last->ID() == Version->ID();
    // The stored version goes first: if this throws, the steps below are skipped and the row stays
    // in the list.
    QMKManager().DeleteProjectVersionByID(*Version);
    // Deleting an older version leaves the current one as it was, so the listener hears only of
    // the newest one's removal.
    if (WasNewest && FCurrentVersionChangeListener)
        FCurrentVersionChangeListener->CurrentVersionChanged();

    // Kept for the focus after the removal. With five rows, deleting row 1 focuses row 1 again,
    // while deleting row 4 leaves four rows and focuses row 3.
    const int Index = SelectedVersionIndex();
    {
        TGridUpdate Update(VersionTable);
        FProjectVersionList->Delete(Index);
    }
    // The version that took the deleted one's place, or the new last one.
    VersionTable->FocusRow(qMin(Index, VersionTable->RowCount() - 1));
}

#include "moc_CodeLineReportSectionFrm.cpp"
