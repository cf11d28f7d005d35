/*
 * Shows how two versions of a project differ, file by file, with a pane for choosing the pair on
 * the left and the comparison table on the right. InitialInstance must run first, because it
 * creates the lists and data sources that the rest works on. Opening, refreshing and reloading all
 * fill the version list, let FCompared settle the pair by ID and put that pair into the combo box
 * and the history grid. A choice made by the user goes straight to RefreshCompare. FReloading
 * keeps the two routes apart, so that a reload ends in one comparison.
 */
#include "VersionCompareReportSectionFrm.h"

#include "DialogUtils.h"
#include "FormUtils.h"
#include "GridUtils.h"
#include "GridViewClasses.h"
#include "PictureUtils.h"
#include "ProjectVersionDataSource.h"
#include "QMKManagerClasses.h"
#include "ReportColumnsUtils.h"
#include "SourceCompareDataSource.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QColor CGreen(0, 128, 0);
const QColor CRed(255, 0, 0);
const QColor CBlack(0, 0, 0);
const QColor CSilver(192, 192, 192);

// Positions in VersionCompareReportColumns. The delegate and the colour rule read cells by these
// numbers, so they must change together with the column order.
const int CNominalLinesColumn = 1;
const int CNominalCompareColumn = 2;
const int CModifiedColumn = 13;

// The file name takes more room than a number; the other columns share the rest.
const int CFileNameWidth = 96;
// The pane's design width, enough for its caption in the standard font.
const int CPaneWidth = 161;

// Suppresses the comparisons of the passing states while the versions reload.
class TReloadGuard
{
public:
    // The destructor clears the flag instead of restoring its earlier value, so guards must not be
    // nested: an inner one would end the suppression too early.
    explicit TReloadGuard(bool &AFlag) : FFlag(AFlag) { FFlag = true; }
    ~TReloadGuard() { FFlag = false; }
    TReloadGuard(const TReloadGuard &) = delete;
    TReloadGuard &operator=(const TReloadGuard &) = delete;

private:
    bool &FFlag;
};

// CompareTableCustomDrawCell: the grid's own text with the colour and weight of the colour rule.
// Cell hints stay with the grid's delegate.
class TCompareCellDelegate : public QStyledItemDelegate
{
public:
    // AGridDelegate is the delegate the view had before. It is kept because helpEvent forwards to
    // it, so it must live as long as this object does.
    TCompareCellDelegate(TGridView *AGrid, QAbstractItemDelegate *AGridDelegate)
        : QStyledItemDelegate(AGrid), FGrid(AGrid), FGridDelegate(AGridDelegate)
    {}

    // Qt calls this for each cell before painting or measuring it. The base class fills the option
    // from the model, and the lines after it replace what the grid formats or colours in its own
    // way, so the base call has to stay first.
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        AOption->text = FGrid->FormatValue(AIndex.data(), AIndex.column());
        AOption->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        // The first two arguments come from fixed columns of the same row, whichever cell is
        // drawn, because a new or removed file colours its whole row.
        const TCellLook Look = TVersionCompareReportSectionForm::CompareCellLook(
            AIndex.siblingAtColumn(CNominalLinesColumn).data().toInt(),
            AIndex.siblingAtColumn(CNominalCompareColumn).data().toInt(), AIndex.column(), AIndex.data());
        AOption->font.setBold(Look.Bold);
        // Qt measures and shortens text with fontMetrics, which does not follow a change of the
        // font by itself. Without this line bold text would be measured as plain.
        AOption->fontMetrics = QFontMetrics(AOption->font);
        // The text only: the row backgrounds, also the selected one, stay the grid's.
        for (auto Group : {QPalette::Active, QPalette::Inactive}) {
            AOption->palette.setColor(Group, QPalette::Text, Look.Color);
            // Selected cells draw with HighlightedText, so the colour of the rule is still seen in
            // the selected row.
            AOption->palette.setColor(Group, QPalette::HighlightedText, Look.Color);
        }
    }

    bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                   const QModelIndex &AIndex) override
    {
        return FGridDelegate->helpEvent(AEvent, AView, AOption, AIndex);
    }

private:
    TGridView *FGrid;
    QAbstractItemDelegate *FGridDelegate;
};

} // namespace

// Builds the widgets and connects them, without captions or data. The signals are connected before
// any list exists, which is why CurrentVersion checks for a missing list.
TVersionCompareReportSectionForm::TVersionCompareReportSectionForm(QWidget *AParent) : TSectionBaseForm(AParent)
{
    setObjectName(QStringLiteral("VersionCompareReportSectionForm"));

    grpData = new QGroupBox(this);
    grpData->setObjectName(QStringLiteral("grpData"));
    grpData->setMinimumWidth(160);
    auto *VersionStrip = new QWidget(grpData);
    VersionStrip->setFixedHeight(52);
    lblCurrentVersion = new QLabel(VersionStrip);
    lblCurrentVersion->setObjectName(QStringLiteral("lblCurrentVersion"));
    cbbCurrentVersion = new QComboBox(VersionStrip);
    cbbCurrentVersion->setObjectName(QStringLiteral("cbbCurrentVersion"));
    cbbCurrentVersion->setEditable(false);
    lblCurrentVersion->setBuddy(cbbCurrentVersion);
    auto *VersionLayout = new QVBoxLayout(VersionStrip);
    VersionLayout->setContentsMargins(2, 4, 2, 4);
    VersionLayout->setSpacing(3);
    VersionLayout->addWidget(lblCurrentVersion);
    VersionLayout->addWidget(cbbCurrentVersion);

    HistoryVersionTable = new TGridView(grpData);
    HistoryVersionTable->setObjectName(QStringLiteral("HistoryVersionTable"));
    HistoryVersionTable->AddColumn(QStringLiteral("colHistoryVersion"), QString());
    auto *GroupLayout = new QVBoxLayout(grpData);
    GroupLayout->setContentsMargins(2, 2, 2, 2);
    GroupLayout->setSpacing(0);
    GroupLayout->addWidget(VersionStrip);
    GroupLayout->addWidget(HistoryVersionTable, 1);

    auto *Right = new QWidget(this);
    auto *CompareStrip = new QWidget(Right);
    CompareStrip->setFixedHeight(30);
    lblCompare = new QLabel(CompareStrip);
    lblCompare->setObjectName(QStringLiteral("lblCompare"));
    lblCompare->setFixedHeight(20);
    auto *StripLayout = new QHBoxLayout(CompareStrip);
    StripLayout->setContentsMargins(8, 0, 4, 0);
    StripLayout->addWidget(lblCompare, 1);

    CompareTable = new TGridView(Right);
    CompareTable->setObjectName(QStringLiteral("CompareTable"));
    AddReportColumns(CompareTable, VersionCompareReportColumns());
    CompareTable->SetColumnWidth(0, CFileNameWidth);
    CompareTable->SetSortingEnabled(true);
    CompareTable->SetFooterVisible(true);
    auto *RightLayout = new QVBoxLayout(Right);
    RightLayout->setContentsMargins(0, 0, 0, 0);
    RightLayout->setSpacing(0);
    RightLayout->addWidget(CompareStrip);
    RightLayout->addWidget(CompareTable, 1);

    Splitter1 = CreateSplitter(grpData, Right, CPaneWidth);

    // The file name is passed as a function because no pair is chosen yet at this point.
    const TGridExportActions Exports = CreateGridExportActions(this, CompareTable, [this] { return ExportFileName(); });
    ExportExcelAction = Exports.Excel;
    ExportHTMLAction = Exports.HTML;
    ExportTXTAction = Exports.TXT;
    ExportCSVAction = Exports.CSV;
    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));
    MainPopupMenu->addActions({ExportExcelAction, ExportHTMLAction, ExportTXTAction, ExportCSVAction});

    QTableView *CompareView = CompareTable->Table();
    CompareView->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the position is given relative to its viewport, so it is the viewport
    // that maps it to the screen.
    connect(CompareView, &QWidget::customContextMenuRequested, this, [this, CompareView](const QPoint &APos) {
        MainPopupMenu->popup(CompareView->viewport()->mapToGlobal(APos));
    });
    // The old delegate is fetched before the new one replaces it. Qt does not delete a replaced
    // delegate, so the pointer stays usable.
    CompareView->setItemDelegate(new TCompareCellDelegate(CompareTable, CompareView->itemDelegate()));
    CompareTable->SetHeaderWrapping(true);

    connect(HistoryVersionTable, &TGridView::FocusedRecordChanged, this,
            CommandSlot(this, &TVersionCompareReportSectionForm::HistoryVersionTableFocusedRecordChanged));
    connect(cbbCurrentVersion, &QComboBox::currentIndexChanged, this,
            CommandSlot(this, &TVersionCompareReportSectionForm::cbbCurrentVersionPropertiesChange));
}

// FormDestroy: the data sources stop listening before their lists go.
TVersionCompareReportSectionForm::~TVersionCompareReportSectionForm()
{
    FProjectVersionDS.reset();
    FSourceCompareDS.reset();
    FProjectVersionList.reset();
    FSourceCompareList.reset();
}

// The order counts: fonts come first, then the captions, and only then can the title be measured
// in the font it is drawn with. Each list is created before the data source that refers to it.
void TVersionCompareReportSectionForm::InitialInstance()
{
    ApplyStandardFont(this);
    MainPopupMenu->setFont(font());
    // The pane's caption stands out; what it holds keeps the plain font.
    grpData->setFont(BoldFont(font()));
    // Not bold on its own: a weight left unset would come from the pane.
    QFont Plain = font();
    Plain.setBold(false);
    for (QWidget *Child : {static_cast<QWidget *>(lblCurrentVersion), static_cast<QWidget *>(cbbCurrentVersion),
                           static_cast<QWidget *>(HistoryVersionTable)})
        Child->setFont(Plain);
    lblCompare->setFont(BoldFont(font()));
    SetCaptions();
    // Where the standard face is missing, a wider one must not cut the pane's caption.
    const int TitleWidth = QFontMetrics(grpData->font()).horizontalAdvance(grpData->title()) + 12;
    // The right side gives up what the pane gains. A TitleWidth of 190 exceeds 161 by 29, so the
    // pane becomes 190 wide and the right side loses 29, but keeps at least 1.
    if (!HasStandardFace() && TitleWidth > CPaneWidth)
        Splitter1->setSizes({TitleWidth, qMax(1, Splitter1->sizes().value(1) - (TitleWidth - CPaneWidth))});

    FProjectVersionList = std::make_unique<TProjectVersionList>();
    FProjectVersionDS = std::make_unique<TProjectVersionDataSource>(*FProjectVersionList);
    HistoryVersionTable->SetDataSource(FProjectVersionDS.get());

    FSourceCompareList = std::make_unique<TSourceCompareList>();
    FSourceCompareDS = std::make_unique<TSourceCompareDataSource>(*FSourceCompareList);
    CompareTable->SetDataSource(FSourceCompareDS.get());
}

void TVersionCompareReportSectionForm::SetCaptions()
{
    grpData->setTitle(QStringLiteral("Version Comparison Report"));
    lblCurrentVersion->setText(QStringLiteral("&Current Version"));
    HistoryVersionTable->SetColumnCaption(0, QStringLiteral("History Version"));
    SetReportCaptions(CompareTable, VersionCompareReportColumns());
}

// The inner block ends the guard before CompareAfterReload. If the flag were still set there,
// RefreshCompare would return at once and the table would keep its old content.
void TVersionCompareReportSectionForm::OpenSection()
{
    {
        const TReloadGuard Guard(FReloading);
        ReloadVersions();
    }
    CompareAfterReload();
}

void TVersionCompareReportSectionForm::RefreshSection()
{
    // The pair is forgotten before the reload, so that Settle finds no earlier choice to keep.
    FCompared.Reset();
    OpenSection();
}

void TVersionCompareReportSectionForm::ReloadSection()
{
    {
        const TReloadGuard Guard(FReloading);
        ReloadVersions(true);
    }
    CompareAfterReload();
}

TProjectVersion *TVersionCompareReportSectionForm::CurrentVersion() const
{
    if (!FProjectVersionList)
        return nullptr;
    const int Index = cbbCurrentVersion->currentIndex();
    // The index is -1 without a choice. It can also lie past the end while versions reload, as the
    // list changes before the box does: index 2 with only two versions left gives null.
    return Index >= 0 && Index < FProjectVersionList->Count() ? FProjectVersionList->Items(Index) : nullptr;
}

int TVersionCompareReportSectionForm::HistoryVersionIndex() const
{
    return SelectedIndexIn(HistoryVersionTable, FProjectVersionList.get());
}

TProjectVersion *TVersionCompareReportSectionForm::HistoryVersion() const
{
    const int Index = HistoryVersionIndex();
    return Index >= 0 ? FProjectVersionList->Items(Index) : nullptr;
}

QString TVersionCompareReportSectionForm::ExportFileName() const
{
    const TProjectVersion *Current = CurrentVersion();
    const TProjectVersion *History = HistoryVersion();
    return Current && History ? Current->Name() + u'-' + History->Name() : QString();
}

// Positions say nothing across a reload (a count moves every version down a place, another
// project has other versions): the pair is chosen by the versions' IDs.
void TVersionCompareReportSectionForm::ReloadVersions(bool AKeepOverAdded)
{
    // Callers hold a TReloadGuard. The list is loaded first, then the box is filled from it, and
    // Settle picks the two IDs before they are turned back into positions.
    ReloadVersionList(HistoryVersionTable, *FProjectVersionList, false);
    FillCurrentVersionBox();
    FCompared.Settle(QMKManager().Project().ID(), *FProjectVersionList, AKeepOverAdded);
    if (FProjectVersionList->Count() == 0)
        return;
    // Both selections may fire their change signals, the first while the history row is still the
    // old one. RefreshCompare ignores them because FReloading is set.
    cbbCurrentVersion->setCurrentIndex(FProjectVersionList->IndexOfID(FCompared.CurrentID()));
    HistoryVersionTable->FocusRow(FProjectVersionList->IndexOfID(FCompared.HistoryID()));
}

// The versions at the chosen positions may be others after a reload: the comparison is built
// once, after the choices have settled.
void TVersionCompareReportSectionForm::CompareAfterReload()
{
    // Without versions (another project opened) nothing may be shown of the previous one.
    if (FProjectVersionList->Count() == 0) {
        lblCompare->clear();
        // Update lives until the return, so it spans the clearing of the list behind the table.
        TGridUpdate Update(CompareTable);
        FSourceCompareList->Clear();
        return;
    }
    RefreshCompare();
}

void TVersionCompareReportSectionForm::FillCurrentVersionBox()
{
    const int Previous = cbbCurrentVersion->currentIndex();
    // Clearing and filling move the current index, since the first item added to an empty box
    // becomes current. Blocking the signals keeps these steps from looking like a choice by the
    // user.
    const QSignalBlocker Blocker(cbbCurrentVersion);
    cbbCurrentVersion->clear();
    for (const auto &Version : *FProjectVersionList)
        cbbCurrentVersion->addItem(Version->Name());
    // Keeps the position, not the version: 3 is restored among five names but becomes -1 among
    // two. ReloadVersions corrects it afterwards by ID.
    cbbCurrentVersion->setCurrentIndex(Previous < cbbCurrentVersion->count() ? Previous : -1);
}

// Both selection handlers and CompareAfterReload end here. When either side has no version, the
// table and its caption stay as they are.
void TVersionCompareReportSectionForm::RefreshCompare()
{
    if (FReloading)
        return;
    const TProjectVersion *Current = CurrentVersion();
    const TProjectVersion *History = HistoryVersion();
    if (!Current || !History)
        return;
    // Records the pair by ID, so that the next reload can find the same two versions at other
    // positions.
    FCompared.Choose(Current->ID(), History->ID());
    lblCompare->setText(Current->Name() + QStringLiteral(" <-> ") + History->Name());
    {
        TGridUpdate Update(CompareTable);
        QMKManager().RefreshSourceCompareList(*FSourceCompareList, Current->ID(), History->ID());
    }
    CompareTable->FocusRow(0);
}

void TVersionCompareReportSectionForm::HistoryVersionTableFocusedRecordChanged()
{
    RefreshCompare();
}

void TVersionCompareReportSectionForm::cbbCurrentVersionPropertiesChange()
{
    RefreshCompare();
}

// The row decides first and single cells refine it. Only rows of files present in both versions
// colour their changes one by one.
TCellLook TVersionCompareReportSectionForm::CompareCellLook(int ANominalLines, int ANominalCompare, int AColumn,
                                                            const QVariant &AValue)
{
    TCellLook Look;
    // A change as large as the present count means that the history count was 0, as with 120 lines
    // now and a change of 120.
    if (ANominalLines == ANominalCompare) {
        // New in the current version, or without lines in the history version.
        Look = {CGreen, true};
    } else if (ANominalLines == 0 && ANominalCompare < 0) {
        // Gone from the current version.
        Look = {CRed, true};
    } else {
        Look = {CBlack, false};
        // The even columns from 2 to 12 hold the changes, the odd ones between them the counts. In
        // a row with 120 lines and a change of 15, column 2 is bold green, a -3 in column 4 bold
        // red, a 0 silver, and column 3 stays black.
        if (AColumn >= 2 && AColumn <= 12 && AColumn % 2 == 0) {
            const int Change = AValue.toInt();
            Look = Change > 0 ? TCellLook{CGreen, true}
                : Change < 0  ? TCellLook{CRed, true}
                              : TCellLook{CSilver, false};
        }
    }
    // Comes last because it overrides the row's colour: even in a green or red row this cell is
    // black or silver.
    if (AColumn == CModifiedColumn)
        Look = AValue.toString() == u"Yes" ? TCellLook{CBlack, true} : TCellLook{CSilver, false};
    return Look;
}

#include "moc_VersionCompareReportSectionFrm.cpp"
