#include "ProjectFrm.h"

#include "DialogUtils.h"
#include "FormUtils.h"
#include "GridViewClasses.h"
#include "PictureUtils.h"
#include "ProjectDataSource.h"
#include "ProjectEditFrm.h"
#include "QMKManagerClasses.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

enum { ciOpened, ciName, ciPath, ciLastVersion, ciLastFileNumber, ciLastCountTime, ciNotes };

// Room a header caption needs beside its text.
constexpr int CCaptionPadding = 12;

// A count time as the grid shows it, in the bold of the opened project, with the cell's margins
// (the same as its hint's); the digits are of one width in the faces used.
int LastCountTimeWidth(const QFont &AFont)
{
    return QFontMetrics(BoldFont(AFont)).horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 8;
}

// The opened project's mark in the "Opened" column and its whole row in bold; the other cells
// as the grid formats them.
class TProjectGridDelegate : public QStyledItemDelegate
{
public:
    explicit TProjectGridDelegate(TGridView *AGrid) : QStyledItemDelegate(AGrid), FGrid(AGrid) {}

    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        const bool Opened = AIndex.siblingAtColumn(ciOpened).data().toInt() == 1;
        if (Opened)
            AOption->font.setBold(true);
        if (AIndex.column() == ciOpened) {
            AOption->text.clear();
            AOption->features &= ~QStyleOptionViewItem::HasDisplay;
            // The whole row shows the focus; a focus frame around the empty text is a stray box.
            AOption->state &= ~QStyle::State_HasFocus;
        } else {
            AOption->text = FGrid->FormatValue(AIndex.data(), AIndex.column());
            AOption->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        }
    }

    // The mark is centred in its cell, which the style would not do with a decoration.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
        if (AIndex.column() != ciOpened || AIndex.data().toInt() != 1)
            return;
        const int Side = qMin(16, AOption.rect.height() - 2);
        const QPixmap Mark = Picture(TPicture::ppOpened, Side);
        APainter->drawPixmap(QRect(QPoint(0, 0), QSize(Side, Side))
                                 .translated(AOption.rect.center() - QPoint(Side / 2, Side / 2) + QPoint(1, 1)),
                             Mark);
    }

    // Cell hints: the whole text when the cell cuts it.
    bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                   const QModelIndex &AIndex) override
    {
        if (AEvent->type() != QEvent::ToolTip || AIndex.column() == ciOpened)
            return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
        QStyleOptionViewItem Option(AOption);
        initStyleOption(&Option, AIndex);
        if (QFontMetrics(Option.font).horizontalAdvance(Option.text) + 8 > AOption.rect.width())
            QToolTip::showText(AEvent->globalPos(), Option.text, AView);
        else
            QToolTip::hideText();
        return true;
    }

private:
    TGridView *FGrid;
};

} // namespace

TProjectForm::TProjectForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(688, 500);
    ProjectGrid = new TGridView(this);
    ProjectGrid->SetGridLineColor(TGridView::SelectionColor());
    ProjectGrid->AddColumn(QStringLiteral("colIsOpened"), QString());
    ProjectGrid->AddColumn(QStringLiteral("colName"), QString());
    ProjectGrid->AddColumn(QStringLiteral("colPath"), QString());
    ProjectGrid->AddColumn(QStringLiteral("colLastVersion"), QString());
    ProjectGrid->AddColumn(QStringLiteral("colLastFileNumber"), QString());
    ProjectGrid->AddColumn(QStringLiteral("colLastCountTime"), QString());
    ProjectGrid->AddColumn(QStringLiteral("colNotes"), QString());
    ProjectGrid->Table()->setItemDelegate(new TProjectGridDelegate(ProjectGrid));

    btnOpen = new QPushButton(this);
    btnOpen->setDefault(true);
    btnAdd = new QPushButton(this);
    btnEdit = new QPushButton(this);
    btnDelete = new QPushButton(this);
    btnCancel = new QPushButton(this);
    for (QPushButton *Button : {btnOpen, btnAdd, btnEdit, btnDelete, btnCancel})
        Button->setFixedWidth(75);
    connect(btnOpen, &QPushButton::clicked, this, CommandSlot(this, &TProjectForm::btnOpenClick));
    connect(btnAdd, &QPushButton::clicked, this, CommandSlot(this, &TProjectForm::btnAddClick));
    connect(btnEdit, &QPushButton::clicked, this, CommandSlot(this, &TProjectForm::btnEditClick));
    connect(btnDelete, &QPushButton::clicked, this, CommandSlot(this, &TProjectForm::btnDeleteClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ProjectGrid, &TGridView::FocusedRecordChanged, this, &TProjectForm::UpdateButtons);
    connect(ProjectGrid, &TGridView::CellDoubleClicked, this,
            CommandSlot(this, &TProjectForm::ProjectGridCellDoubleClicked));

    auto *Buttons = new QHBoxLayout;
    Buttons->addWidget(btnOpen);
    Buttons->addStretch();
    Buttons->addWidget(btnAdd);
    Buttons->addWidget(btnEdit);
    Buttons->addWidget(btnDelete);
    Buttons->addSpacing(12);
    Buttons->addWidget(btnCancel);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(6, 6, 6, 8);
    Layout->setSpacing(8);
    Layout->addWidget(ProjectGrid, 1);
    Layout->addLayout(Buttons);
}

// The data source goes before the list it listens to.
TProjectForm::~TProjectForm()
{
    FProjectDataSource.reset();
    FProjectList.reset();
}

void TProjectForm::InitialInstance()
{
    ApplyStandardFont(this);
    setWindowTitle(QStringLiteral("Project Explorer"));
    const QStringList Captions{QStringLiteral("Opened"),      QStringLiteral("Project Name"),
                               QStringLiteral("Directory"),   QStringLiteral("Current Version"),
                               QStringLiteral("File Number"), QStringLiteral("Last Count Time"),
                               QStringLiteral("Notes")};
    for (int Column = 0; Column < Captions.size(); ++Column)
        ProjectGrid->SetColumnCaption(Column, Captions.at(Column));
    btnOpen->setText(QStringLiteral("&Open"));
    btnOpen->setFont(BoldFont(font()));
    btnAdd->setText(QStringLiteral("&Add"));
    btnEdit->setText(QStringLiteral("&Edit"));
    btnDelete->setText(QStringLiteral("&Delete"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    // Design widths, in the proportions the grid keeps while it fits them to its width; they
    // add up to about the grid's width so that "Opened" stays near 32 pixels.
    int Widths[] = {32, 100, 140, 95, 75, 140, 74};
    // A caption, or a count time in the bold of the opened project, that needs more in the face at
    // hand gets it from the directory and the notes, whose cells show their whole text as a hint.
    const QFontMetrics HeaderMetrics(ProjectGrid->Table()->horizontalHeader()->font());
    int Wanted = 0;
    for (int Column = 0; Column < Captions.size(); ++Column) {
        int Needed = HeaderMetrics.horizontalAdvance(Captions.at(Column)) + CCaptionPadding;
        if (Column == ciLastCountTime)
            Needed = qMax(Needed, LastCountTimeWidth(ProjectGrid->Table()->font()));
        Wanted += qMax(0, Needed - Widths[Column]);
        Widths[Column] = qMax(Widths[Column], Needed);
    }
    for (int Column : {ciPath, ciNotes}) {
        const int Given = qBound(
            0, Widths[Column] - HeaderMetrics.horizontalAdvance(Captions.at(Column)) - CCaptionPadding, Wanted);
        Widths[Column] -= Given;
        Wanted -= Given;
    }
    for (int Column = 0; Column < ProjectGrid->ColumnCount(); ++Column)
        ProjectGrid->SetColumnWidth(Column, Widths[Column]);

    FProjectList = std::make_unique<TProjectList>();
    FProjectDataSource = std::make_unique<TProjectDataSource>(*FProjectList);
    ProjectGrid->SetDataSource(FProjectDataSource.get());
    // A click moves the focus before it selects: the buttons follow both.
    connect(ProjectGrid->Table()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TProjectForm::UpdateButtons);
    ProjectGrid->BeginUpdate();
    QMKManager().RefreshProjectList(*FProjectList);
    ProjectGrid->EndUpdate();

    const QString CurrentID = QMKManager().Project().ID();
    for (int Row = 0; Row < ProjectGrid->RowCount(); ++Row)
        if (!CurrentID.isEmpty() && FProjectList->Items(ProjectGrid->RecordIndexOfRow(Row))->ID() == CurrentID) {
            ProjectGrid->FocusRow(Row);
            break;
        }
    UpdateButtons();
}

void TProjectForm::btnOpenClick()
{
    if (btnOpen->isEnabled())
        OpenProject(ProjectGrid->SelectedRecordIndex());
}

// Any row, the opened project's too: opening it again reloads it.
void TProjectForm::ProjectGridCellDoubleClicked(int ARecordIndex)
{
    OpenProject(ARecordIndex);
}

void TProjectForm::OpenProject(int ARecordIndex)
{
    if (ARecordIndex < 0 || ARecordIndex >= FProjectList->Count())
        return;
    const TProject *Project = FProjectList->Items(ARecordIndex);
    QMKManager().OpenProject(*Project);
    done(mrYes);
}

void TProjectForm::btnAddClick()
{
    if (AddNewProject(this))
        accept();
}

void TProjectForm::btnEditClick()
{
    const int Index = ProjectGrid->SelectedRecordIndex();
    if (Index < 0 || Index >= FProjectList->Count())
        return;
    TProject Project;
    Project.Clone(*FProjectList->Items(Index));
    if (!EditProject(Project, this))
        return;
    QMKManager().SaveProject(Project);
    FProjectList->Items(Index)->Clone(Project);
    FProjectDataSource->DataChanged();
    UpdateButtons();
}

void TProjectForm::btnDeleteClick()
{
    if (!btnDelete->isEnabled())
        return;
    const int Index = ProjectGrid->SelectedRecordIndex();
    if (Index < 0 || Index >= FProjectList->Count())
        return;
    if (!ShowConfirmDialog(QStringLiteral("Are you sure you want to delete this project?"), QStringLiteral("&Yes"),
                           QStringLiteral("&No")))
        return;
    QMKManager().DeleteProject(*FProjectList->Items(Index));
    ProjectGrid->BeginUpdate();
    FProjectList->Delete(Index);
    ProjectGrid->EndUpdate();
    // The row that took the deleted one's place, or the new last row.
    ProjectGrid->FocusRow(qMin(Index, ProjectGrid->RowCount() - 1));
    UpdateButtons();
}

void TProjectForm::UpdateButtons()
{
    if (!FProjectList)
        return;
    const int Index = ProjectGrid->SelectedRecordIndex();
    const bool CanOpen = Index >= 0 && Index < FProjectList->Count() && FProjectList->Items(Index)->IsOpened() != 1;
    btnOpen->setEnabled(CanOpen);
    btnDelete->setEnabled(CanOpen);
    btnAdd->setEnabled(true);
    btnEdit->setEnabled(true);
    btnCancel->setEnabled(true);
}

#include "moc_ProjectFrm.cpp"
