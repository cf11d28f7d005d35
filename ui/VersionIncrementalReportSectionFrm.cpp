/*
 * Shows the versions that a filter lets through in a sortable grid with a footer, and exports them
 * from a context menu. The constructor only builds and wires the widgets; InitialInstance then
 * sets fonts and captions and creates the list and the data source through which the grid reads
 * it. Opening, refreshing, reloading and the search button all end in Search, which refills that
 * one list through the manager and then settles the focus. Until InitialInstance has run, Search
 * does nothing.
 */
#include "VersionIncrementalReportSectionFrm.h"

#include "DialogUtils.h"
#include "FormUtils.h"
#include "GridUtils.h"
#include "GridViewClasses.h"
#include "PictureUtils.h"
#include "QMKManagerClasses.h"
#include "ReportColumnsUtils.h"
#include "VersionFilterFrm.h"
#include "VersionIncrementalDataSource.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Design widths of the columns, in column-number order.
const int CIncrementColumnWidths[] = {90, 70, 70, 70, 70, 70, 70, 70, 150, 130};

} // namespace

TVersionIncrementalReportSectionForm::TVersionIncrementalReportSectionForm(QWidget *AParent) : TSectionBaseForm(AParent)
{
    setObjectName(QStringLiteral("VersionIncrementalReportSectionForm"));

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
    AddReportColumns(MainGrid, VersionIncrementalReportColumns());
    // Each report column needs its own entry in the width table: with ten entries the last column
    // that has one is 9, so a new column needs a new width there too.
    for (int Column = 0; Column < MainGrid->ColumnCount(); ++Column)
        MainGrid->SetColumnWidth(Column, CIncrementColumnWidths[Column]);
    MainGrid->SetSortingEnabled(true);
    MainGrid->SetFooterVisible(true);

    Splitter1 = CreateSplitter(grpData, MainGrid);

    // The name is passed as a function, not a string, so it is the project's name at the time of
    // the call rather than at construction.
    const TGridExportActions Exports = CreateGridExportActions(this, MainGrid, [this] { return ExportFileName(); });
    ExportExcelAction = Exports.Excel;
    ExportHTMLAction = Exports.HTML;
    ExportTXTAction = Exports.TXT;
    ExportCSVAction = Exports.CSV;

    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));
    MainPopupMenu->addActions({ExportExcelAction, ExportHTMLAction, ExportTXTAction, ExportCSVAction});

    QTableView *GridTable = MainGrid->Table();
    MainGrid->SetHeaderWrapping(true);
    GridTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridTable, &QWidget::customContextMenuRequested, this,
            [this, GridTable](const QPoint &APos) { MainPopupMenu->popup(GridTable->viewport()->mapToGlobal(APos)); });
    connect(FilterPanel->btnSearch, &QPushButton::clicked, this,
            CommandSlot(this, &TVersionIncrementalReportSectionForm::btnSearchClick));
}

TVersionIncrementalReportSectionForm::~TVersionIncrementalReportSectionForm()
{
    // The data source stops listening before its list goes.
    FVersionIncrementalDS.reset();
    FVersionIncrementalList.reset();
}

void TVersionIncrementalReportSectionForm::InitialInstance()
{
    // Must come first: the bold and plain fonts below are made from font().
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

    // The data source is built on a reference to this list, so the list has to exist first and
    // must stay the same object while the grid uses it.
    FVersionIncrementalList = std::make_unique<TVersionIncrementalList>();
    FVersionIncrementalDS = std::make_unique<TVersionIncrementalDataSource>(*FVersionIncrementalList);
    MainGrid->SetDataSource(FVersionIncrementalDS.get());
}

void TVersionIncrementalReportSectionForm::SetCaptions()
{
    grpData->setTitle(QStringLiteral("Version Incremental Report"));
    SetReportCaptions(MainGrid, VersionIncrementalReportColumns());
}

void TVersionIncrementalReportSectionForm::OpenSection()
{
    Search();
}

void TVersionIncrementalReportSectionForm::RefreshSection()
{
    Search();
}

void TVersionIncrementalReportSectionForm::ReloadSection()
{
    Search(true);
}

void TVersionIncrementalReportSectionForm::btnSearchClick()
{
    Search();
}

void TVersionIncrementalReportSectionForm::Search(bool AKeepFocused)
{
    if (!FVersionIncrementalList)
        return;
    FilterPanel->FinishDates();
    // Rows carry no version ID; a count time is as good, and stays when the version is renamed.
    const int Focused = MainGrid->SelectedRecordIndex();
    // An index outside the list, such as a negative one, turns keeping off; the loop below is then
    // skipped and Found stays -1.
    const bool Keep = AKeepFocused && Focused >= 0 && Focused < FVersionIncrementalList->Count();
    // Read before the refresh, as an index may mean another version after it: 3 becomes 4 when the
    // filter now lets one more older version through.
    const TDateTime FocusedTime = Keep ? FVersionIncrementalList->Items(Focused)->CountTime() : 0;
    int Found = -1;
    {
        // The block ends the update before FocusRow below runs, while FocusRecordAfterUpdate is
        // called with it still open.
        TGridUpdate Update(MainGrid);
        QMKManager().RefreshVersionIncrementalList(*FVersionIncrementalList, FilterPanel->FromDateValue(),
                                                   FilterPanel->ToDateValue(), FilterPanel->VersionText(),
                                                   FilterPanel->CommentsText());
        for (int I = 0; Keep && Found < 0 && I < FVersionIncrementalList->Count(); ++I)
            if (FVersionIncrementalList->Items(I)->CountTime() == FocusedTime)
                Found = I;
        MainGrid->FocusRecordAfterUpdate(Found);
    }
    // Covers a plain search and a version no longer listed; a match, even at index 0, keeps the
    // focus just set.
    if (Found < 0)
        MainGrid->FocusRow(0);
}

QString TVersionIncrementalReportSectionForm::ExportFileName() const
{
    return QMKManager().Project().Name();
}

#include "moc_VersionIncrementalReportSectionFrm.cpp"
