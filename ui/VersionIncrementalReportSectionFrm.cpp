#include "VersionIncrementalReportSectionFrm.h"

#include "FormUtils.h"
#include "GridUtils.h"
#include "GridViewClasses.h"
#include "PictureUtils.h"
#include "QMKManagerClasses.h"
#include "VersionFilterFrm.h"
#include "VersionIncrementalDataSource.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString CIncrementFormat = QStringLiteral("+0;-0");

// The grid's columns in column-number order: component name, caption and design width.
const struct
{
    const char *Name;
    const char *Caption;
    int Width;
} CColumns[] = {
    {"colName", "Version", 90},
    {"colNominalLines", "Nominal Lines", 70},
    {"colSourceLines", "Source Lines", 70},
    {"colCommentLines", "Comment Lines", 70},
    {"colToDoLines", "#TODO: Lines", 70},
    {"colBlankLines", "Blank Lines", 70},
    {"colMixedLines", "Mixed Lines", 70},
    {"colFileNumber", "File Number", 70},
    {"colCountTime", "Count Time", 150},
    {"colComment", "Comments", 130},
};

// Columns 1 to 7 hold the increments.
const int CFirstIncrementColumn = 1;
const int CLastIncrementColumn = 7;

// Keeps the grid's update bracket balanced when a reload fails half way.
class TGridUpdate
{
public:
    explicit TGridUpdate(TGridView *AGrid) : FGrid(AGrid) { FGrid->BeginUpdate(); }
    ~TGridUpdate() { FGrid->EndUpdate(); }
    TGridUpdate(const TGridUpdate &) = delete;
    TGridUpdate &operator=(const TGridUpdate &) = delete;

private:
    TGridView *FGrid;
};

} // namespace

TVersionIncrementalReportSectionForm::TVersionIncrementalReportSectionForm(QWidget *AParent)
    : TSectionBaseForm(AParent)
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
    for (const auto &C : CColumns)
        MainGrid->SetColumnWidth(MainGrid->AddColumn(QString::fromLatin1(C.Name), QString()), C.Width);
    MainGrid->SetSortingEnabled(true);
    MainGrid->SetFooterVisible(true);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(grpData);
    Splitter1->addWidget(MainGrid);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({161, 756});
    auto *Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Splitter1);

    ExportExcelAction = new QAction(PictureIcon(TPicture::ppExport), QString(), this);
    ExportHTMLAction = new QAction(PictureIcon(TPicture::ppExport), QString(), this);
    ExportTXTAction = new QAction(PictureIcon(TPicture::ppExport), QString(), this);
    connect(ExportExcelAction, &QAction::triggered, this,
            &TVersionIncrementalReportSectionForm::ExportExcelActionExecute);
    connect(ExportHTMLAction, &QAction::triggered, this, &TVersionIncrementalReportSectionForm::ExportHTMLActionExecute);
    connect(ExportTXTAction, &QAction::triggered, this, &TVersionIncrementalReportSectionForm::ExportTXTActionExecute);

    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));
    MainPopupMenu->addActions({ExportExcelAction, ExportHTMLAction, ExportTXTAction});

    QTableView *GridTable = MainGrid->Table();
    // Narrow columns wrap their captions, and the header grows to show them whole.
    QHeaderView *Header = GridTable->horizontalHeader();
    Header->setDefaultAlignment(Qt::Alignment(QFlag(int(Qt::AlignCenter) | int(Qt::TextWordWrap))));
    connect(Header, &QHeaderView::sectionResized, this, &TVersionIncrementalReportSectionForm::FitHeaderHeight);
    GridTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridTable, &QWidget::customContextMenuRequested, this, [this, GridTable](const QPoint &APos) {
        MainPopupMenu->popup(GridTable->viewport()->mapToGlobal(APos));
    });
    connect(FilterPanel->btnSearch, &QPushButton::clicked, this, &TVersionIncrementalReportSectionForm::btnSearchClick);
}

TVersionIncrementalReportSectionForm::~TVersionIncrementalReportSectionForm()
{
    // The data source stops listening before its list goes.
    FVersionIncrementalDS.reset();
    FVersionIncrementalList.reset();
}

void TVersionIncrementalReportSectionForm::InitialInstance()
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

    FVersionIncrementalList = std::make_unique<TVersionIncrementalList>();
    FVersionIncrementalDS = std::make_unique<TVersionIncrementalDataSource>(*FVersionIncrementalList);
    MainGrid->SetDataSource(FVersionIncrementalDS.get());
    FitHeaderHeight();
}

void TVersionIncrementalReportSectionForm::SetCaptions()
{
    grpData->setTitle(QStringLiteral("Version Incremental Report"));
    for (int Column = 0; Column < MainGrid->ColumnCount(); ++Column)
        MainGrid->SetColumnCaption(Column, QString::fromLatin1(CColumns[Column].Caption));
    for (int Column = CFirstIncrementColumn; Column <= CLastIncrementColumn; ++Column)
        MainGrid->SetColumnDisplayFormat(Column, CIncrementFormat);
    AddCountFooter(MainGrid, QStringLiteral(",0 Version(s)"), 0);
    ExportExcelAction->setText(QStringLiteral("Export to E&xcel..."));
    ExportHTMLAction->setText(QStringLiteral("Export to &HTML..."));
    ExportTXTAction->setText(QStringLiteral("Export to Plain &Text..."));
}

void TVersionIncrementalReportSectionForm::OpenSection()
{
    Search();
}

void TVersionIncrementalReportSectionForm::RefreshSection()
{
    Search();
}

void TVersionIncrementalReportSectionForm::btnSearchClick()
{
    Search();
}

void TVersionIncrementalReportSectionForm::Search()
{
    if (!FVersionIncrementalList)
        return;
    FilterPanel->FinishDates();
    {
        TGridUpdate Update(MainGrid);
        QMKManager().RefreshVersionIncrementalList(*FVersionIncrementalList, FilterPanel->FromDateValue(),
                                                   FilterPanel->ToDateValue(), FilterPanel->VersionText(),
                                                   FilterPanel->CommentsText());
    }
    MainGrid->FocusRow(0);
}

void TVersionIncrementalReportSectionForm::FitHeaderHeight()
{
    QHeaderView *Header = MainGrid->Table()->horizontalHeader();
    const QFontMetrics Metrics(Header->font());
    int Height = Metrics.height();
    for (int Column = 0; Column < MainGrid->ColumnCount(); ++Column) {
        const QRect Text = Metrics.boundingRect(QRect(0, 0, qMax(1, Header->sectionSize(Column) - 8), 10000),
                                                Qt::TextWordWrap, MainGrid->Column(Column).Caption);
        Height = qMax(Height, Text.height());
    }
    Header->setMinimumHeight(Height + 8);
}

QString TVersionIncrementalReportSectionForm::ExportFileName() const
{
    return QMKManager().Project().Name();
}

void TVersionIncrementalReportSectionForm::ExportExcelActionExecute()
{
    ExportGridToExcelFile(MainGrid, ExportFileName());
}

void TVersionIncrementalReportSectionForm::ExportHTMLActionExecute()
{
    ExportGridToHtmlFile(MainGrid, ExportFileName());
}

void TVersionIncrementalReportSectionForm::ExportTXTActionExecute()
{
    ExportGridToTextFile(MainGrid, ExportFileName());
}
