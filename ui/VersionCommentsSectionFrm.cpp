/*
 * Lists the project's versions with their comments in a sortable grid, filtered by dates and
 * texts, and lets the user edit the selected one. InitialInstance creates the section's own
 * version list and the data source over it. Opening, refreshing, reloading and the Search button
 * all meet in Search, which has the manager refill that list and then settles the selection.
 * Editing works on a copy, which is written back to this list and to the manager's after the
 * dialog is accepted.
 */
#include "VersionCommentsSectionFrm.h"

#include "DialogUtils.h"
#include "FormUtils.h"
#include "GridUtils.h"
#include "GridViewClasses.h"
#include "PictureUtils.h"
#include "ProjectVersionDataSource.h"
#include "ProjectVersionEditFrm.h"
#include "QMKManagerClasses.h"
#include "ReportColumnsUtils.h"
#include "VersionFilterFrm.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Design widths of the columns, in column-number order.
const int CCommentsColumnWidths[] = {150, 150, 460};

} // namespace

TVersionCommentsSectionForm::TVersionCommentsSectionForm(QWidget *AParent) : TSectionBaseForm(AParent)
{
    setObjectName(QStringLiteral("VersionCommentsSectionForm"));

    grpData = new QGroupBox(this);
    grpData->setObjectName(QStringLiteral("grpData"));
    grpData->setMinimumWidth(160);
    FilterPanel = new TVersionFilterFrame(grpData);
    auto *GroupLayout = new QVBoxLayout(grpData);
    GroupLayout->setContentsMargins(0, 0, 0, 0);
    GroupLayout->addWidget(FilterPanel);

    MainGrid = new TGridView(this);
    MainGrid->setObjectName(QStringLiteral("MainGrid"));
    MainGrid->Table()->setObjectName(QStringLiteral("GridTable"));
    AddReportColumns(MainGrid, VersionCommentsColumns());
    // The width table is indexed by column number, so it must have an entry for each column that
    // VersionCommentsColumns adds.
    for (int Column = 0; Column < MainGrid->ColumnCount(); ++Column)
        MainGrid->SetColumnWidth(Column, CCommentsColumnWidths[Column]);
    MainGrid->SetSortingEnabled(true);
    MainGrid->SetFooterVisible(true);

    Splitter1 = CreateSplitter(grpData, MainGrid);

    EditAction = new QAction(PictureIcon(TPicture::ppRename), QString(), this);
    // The name is passed as a function because the current project can change during the section's
    // life.
    const TGridExportActions Exports = CreateGridExportActions(this, MainGrid, [this] { return ExportFileName(); });
    ExportExcelAction = Exports.Excel;
    ExportHTMLAction = Exports.HTML;
    ExportTXTAction = Exports.TXT;
    ExportCSVAction = Exports.CSV;
    connect(EditAction, &QAction::triggered, this, CommandSlot(this, &TVersionCommentsSectionForm::EditActionExecute));

    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));
    MainPopupMenu->addAction(EditAction);
    MainPopupMenu->addSeparator();
    MainPopupMenu->addActions({ExportExcelAction, ExportHTMLAction, ExportTXTAction, ExportCSVAction});

    QTableView *GridTable = MainGrid->Table();
    GridTable->setContextMenuPolicy(Qt::CustomContextMenu);
    // The table reports the position relative to its viewport, not to its outer frame, so the
    // viewport does the mapping; otherwise the menu would be off by the headers.
    connect(GridTable, &QWidget::customContextMenuRequested, this,
            [this, GridTable](const QPoint &APos) { MainPopupMenu->popup(GridTable->viewport()->mapToGlobal(APos)); });
    connect(FilterPanel->btnSearch, &QPushButton::clicked, this,
            CommandSlot(this, &TVersionCommentsSectionForm::btnSearchClick));
    connect(MainGrid, &TGridView::FocusedRecordChanged, this,
            CommandSlot(this, &TVersionCommentsSectionForm::GridTableFocusedRecordChanged));
    connect(MainGrid, &TGridView::CellDoubleClicked, this,
            CommandSlot(this, &TVersionCommentsSectionForm::GridTableDblClick));
}

TVersionCommentsSectionForm::~TVersionCommentsSectionForm()
{
    // The data source stops listening before its list goes.
    FProjectVersionDS.reset();
    FProjectVersionList.reset();
}

void TVersionCommentsSectionForm::InitialInstance()
{
    ApplyStandardFont(this);
    MainPopupMenu->setFont(font());
    // The pane's caption stands out.
    grpData->setFont(BoldFont(font()));
    // Set as not bold, or the panel would take the weight from the caption's font.
    QFont PlainFont = font();
    PlainFont.setBold(false);
    FilterPanel->setFont(PlainFont);
    SetCaptions();
    FilterPanel->InitialInstance();

    // The list comes first because the data source is built on a reference to it.
    FProjectVersionList = std::make_unique<TProjectVersionList>();
    FProjectVersionDS = std::make_unique<TVersionCommentsDataSource>(*FProjectVersionList);
    MainGrid->SetDataSource(FProjectVersionDS.get());
    // No version is loaded yet, so this starts the edit action off disabled.
    UpdateEditAction();
}

void TVersionCommentsSectionForm::SetCaptions()
{
    grpData->setTitle(QStringLiteral("Version Comments"));
    SetReportCaptions(MainGrid, VersionCommentsColumns());
    EditAction->setText(QStringLiteral("&Edit this Version"));
}

void TVersionCommentsSectionForm::OpenSection()
{
    Search();
}

void TVersionCommentsSectionForm::RefreshSection()
{
    Search();
}

void TVersionCommentsSectionForm::ReloadSection()
{
    // True asks Search to find the selected version again; the other callers let the selection
    // fall where the refill leaves it.
    Search(true);
}

void TVersionCommentsSectionForm::btnSearchClick()
{
    Search();
}

TDateTime TVersionCommentsSectionForm::FromDateValue() const
{
    return FilterPanel->FromDateValue();
}

TDateTime TVersionCommentsSectionForm::ToDateValue() const
{
    return FilterPanel->ToDateValue();
}

void TVersionCommentsSectionForm::Search(bool AKeepSelected)
{
    // Until InitialInstance has run there is no list to fill, so an early call does nothing.
    if (!FProjectVersionList)
        return;
    // Must precede the reading of the dates below, so that a date still being typed counts.
    FilterPanel->FinishDates();
    // The ID is taken before the refill, because afterwards the same row may hold another version.
    // An empty string means there is nothing to find again.
    const QString Selected = AKeepSelected ? SelectedVersionID(MainGrid, FProjectVersionList.get()) : QString();
    {
        // The braces matter: the update must end before the selection is checked below, or the
        // check would run in the middle of the refill.
        TGridUpdate Update(MainGrid);
        QMKManager().RefreshProjectVersionList(*FProjectVersionList, FromDateValue(), ToDateValue(),
                                               FilterPanel->VersionText(), FilterPanel->CommentsText());
        if (!Selected.isEmpty())
            MainGrid->FocusRecordAfterUpdate(FProjectVersionList->IndexOfID(Selected));
    }
    // Reached when nothing was kept, for instance because the selected version no longer passes
    // the filter; the first row then takes the focus.
    if (SelectedVersionIndex() < 0)
        MainGrid->FocusRow(0);
    // Called directly, so that the action is right even if the refill brought no focus signal.
    UpdateEditAction();
}

int TVersionCommentsSectionForm::SelectedVersionIndex() const
{
    return SelectedIndexIn(MainGrid, FProjectVersionList.get());
}

TProjectVersion *TVersionCommentsSectionForm::SelectedVersion() const
{
    const int Index = SelectedVersionIndex();
    // A negative index stands for no selection and becomes null, which callers must check.
    return Index >= 0 ? FProjectVersionList->Items(Index) : nullptr;
}

void TVersionCommentsSectionForm::UpdateEditAction()
{
    EditAction->setEnabled(SelectedVersionIndex() != -1);
}

void TVersionCommentsSectionForm::GridTableFocusedRecordChanged()
{
    UpdateEditAction();
}

void TVersionCommentsSectionForm::GridTableDblClick()
{
    // A double click takes the menu command's path, so the action's enabled state counts here too.
    EditAction->trigger();
}

void TVersionCommentsSectionForm::EditActionExecute()
{
    const TProjectVersion *Selected = SelectedVersion();
    if (!Selected)
        return;
    TProjectVersion Copy;
    // The dialog changes the copy, so cancelling leaves the grid and the manager's list as they
    // were.
    Copy.Clone(*Selected);
    TProjectVersionEditForm Form(DialogParent());
    Form.InitialInstance(Copy);
    if (Form.exec() != QDialog::Accepted)
        return;
    // The dialog has stored the changes; both lists follow, found again by the version's ID.
    {
        TGridUpdate Update(MainGrid);
        // Looked up again instead of using Selected, since the list may have been refilled while
        // the dialog was open. If the version is no longer in it, there is nothing to update.
        if (TProjectVersion *Own = FProjectVersionList->FindItemByID(Copy.ID()))
            Own->Clone(Copy);
    }
    // The manager's list holds its own objects, and other sections read from it, so it needs the
    // change separately.
    if (TProjectVersion *Managers = QMKManager().ProjectVersionList().FindItemByID(Copy.ID()))
        Managers->Clone(Copy);
}

QString TVersionCommentsSectionForm::ExportFileName() const
{
    return QMKManager().Project().Name();
}

#include "moc_VersionCommentsSectionFrm.cpp"
