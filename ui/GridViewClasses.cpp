/*
 * Shows the records of a data source in a table whose columns fill the visible width, above a bar
 * of footers. Rows are positions on the screen and records are positions in the source; once
 * sorting has been enabled a proxy lies between them, and RecordIndexOfRow and RowOfRecord
 * translate. On a reload AboutToReset notes the focused row, then AfterReset renews the footers,
 * fits the columns and restores the focus. Values stay raw in the model, FormatValue makes the
 * text for cells and hints, and a finished edit leaves as a signal for the owner to store.
 */
#include "GridViewClasses.h"

#include "CustomDataSourceClasses.h"
#include "DisplayFormatUtils.h"
#include "ReportTableClasses.h"

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {

const QColor CGridLineColor(223, 223, 255);
const QColor COddRowColor(242, 242, 242);
const QColor CSelectionColor(215, 215, 255);

} // namespace

// The colour of the grid lines. A style sheet would give it too, but would keep the table and its
// header from taking the window's font.
class TGridLineStyle : public QProxyStyle
{
public:
    QColor Color;

    int styleHint(StyleHint AHint, const QStyleOption *AOption, const QWidget *AWidget,
                  QStyleHintReturn *AReturn) const override
    {
        // A style hint is an int, so the colour is passed as its packed RGBA value; other hints go
        // to the base style.
        if (AHint == SH_Table_GridLineColor)
            return int(Color.rgba());
        return QProxyStyle::styleHint(AHint, AOption, AWidget, AReturn);
    }
};

// Formats cells by their column's display format and reports finished edits to the grid
// instead of writing into the data source.
class TGridDelegate : public QStyledItemDelegate
{
public:
    explicit TGridDelegate(TGridView *AGrid) : QStyledItemDelegate(AGrid), FGrid(AGrid) {}

    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        // The base call fills in the text and alignment from the model, so the grid's own have to
        // be set after it.
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        AOption->text = FGrid->FormatValue(AIndex.data(), AIndex.column());
        AOption->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }

    void setModelData(QWidget *AEditor, QAbstractItemModel *, const QModelIndex &AIndex) const override
    {
        // The row is translated to a record because sorting may have moved it. The model is not
        // written, so the new text appears only when the receiver of the signal stores it.
        if (auto *Edit = qobject_cast<QLineEdit *>(AEditor))
            Q_EMIT FGrid->CellEdited(FGrid->RecordIndexOfRow(AIndex.row()), AIndex.column(), Edit->text());
    }

    // Cell hints: the whole text when the cell cuts it.
    bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                   const QModelIndex &AIndex) override
    {
        if (AEvent->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
        const QString Text = FGrid->FormatValue(AIndex.data(), AIndex.column());
        // Allows 8 pixels for the cell's margins: a text 60 wide needs a hint in a cell of 67 but
        // not in one of 68.
        if (AOption.fontMetrics.horizontalAdvance(Text) + 8 > AOption.rect.width())
            QToolTip::showText(AEvent->globalPos(), Text, AView);
        else
            QToolTip::hideText();
        return true;
    }

private:
    TGridView *FGrid;
};

// Paints the footer texts under their columns. It keeps no positions of its own but reads them
// from the table's header at each paint, so it has to be repainted whenever a column moves,
// changes its size or scrolls.
class TGridFooterBar : public QWidget
{
public:
    explicit TGridFooterBar(TGridView *AGrid) : QWidget(AGrid), FGrid(AGrid)
    {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.fillRect(rect(), palette().color(QPalette::Button));
        const QTableView *Table = FGrid->FTable;
        const QHeaderView *Header = Table->horizontalHeader();
        // The section positions count from the viewport's edge, which the table's frame shifts to
        // the right; Left brings them into the bar's coordinates.
        const int Left = Table->viewport()->geometry().x();
        // Keeps a column that is partly scrolled out from painting beyond the visible part of the
        // table.
        P.setClipRect(QRect(Left, 0, Table->viewport()->width(), height()));
        for (int Column = 0; Column < FGrid->ColumnCount(); ++Column) {
            if (Header->isSectionHidden(Column))
                continue;
            const QRect Cell(Left + Header->sectionViewportPosition(Column), 1, Header->sectionSize(Column),
                             height() - 3);
            // Several footers of one column share its cell, joined by spaces in the order they
            // were added.
            QStringList Texts;
            for (const TGridFooter &Footer : FGrid->FFooters)
                if (Footer.Column == Column && !Footer.Text.isEmpty())
                    Texts << Footer.Text;
            if (Texts.isEmpty())
                continue;
            P.setPen(CGridLineColor.darker(115));
            P.setBrush(palette().color(QPalette::Base));
            P.drawRect(Cell.adjusted(1, 1, -2, -1));
            P.setPen(palette().color(QPalette::WindowText));
            const QString Text = Texts.join(u' ');
            // The text area loses 5 pixels on the left and 4 on the right, the same 9 by which the
            // text is shortened: a cell of 100 leaves 91.
            P.drawText(Cell.adjusted(5, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(Text, Qt::ElideRight, Cell.width() - 9));
        }
    }

private:
    TGridView *FGrid;
};

TGridView::TGridView(QWidget *AParent) : QWidget(AParent)
{
    FTable = new QTableView(this);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setAlternatingRowColors(true);
    FTable->setWordWrap(false);
    FTable->setTextElideMode(Qt::ElideRight);
    FTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTable->verticalHeader()->hide();
    FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().height() + 6);
    FTable->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    FTable->horizontalHeader()->setHighlightSections(false);
    FTable->horizontalHeader()->setSectionsMovable(true);
    FTable->horizontalHeader()->setMinimumSectionSize(16);
    FTable->setItemDelegate(new TGridDelegate(this));
    // Created after the table, so deleted after it.
    FGridLineStyle = new TGridLineStyle;
    // QWidget::setStyle does not take ownership, so the view has to own the style.
    FGridLineStyle->setParent(this);
    FTable->setStyle(FGridLineStyle);
    SetGridLineColor(CGridLineColor);
    QPalette Palette = FTable->palette();
    // Setting both groups keeps the selected row in the same colour when the table loses the
    // focus.
    for (auto Group : {QPalette::Active, QPalette::Inactive}) {
        Palette.setColor(Group, QPalette::Base, Qt::white);
        Palette.setColor(Group, QPalette::AlternateBase, COddRowColor);
        Palette.setColor(Group, QPalette::Highlight, CSelectionColor);
        Palette.setColor(Group, QPalette::HighlightedText, Palette.color(Group, QPalette::WindowText));
    }
    FTable->setPalette(Palette);
    // Resizes of the viewport reach eventFilter, which fits the columns to the new width.
    FTable->viewport()->installEventFilter(this);

    FFooterBar = new TGridFooterBar(this);
    FFooterBar->hide();

    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(FTable);
    Layout->addWidget(FFooterBar);

    QHeaderView *Header = FTable->horizontalHeader();
    connect(Header, &QHeaderView::sectionResized, this, &TGridView::SectionResized);
    // Moving or scrolling a column shifts the place of its footer without any change to the footer
    // itself, so the bar must be told to repaint.
    connect(Header, &QHeaderView::sectionMoved, FFooterBar, qOverload<>(&QWidget::update));
    connect(FTable->horizontalScrollBar(), &QScrollBar::valueChanged, FFooterBar, qOverload<>(&QWidget::update));
    connect(FTable, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
        Q_EMIT CellDoubleClicked(RecordIndexOfRow(AIndex.row()), AIndex.column());
    });
}

int TGridView::AddColumn(const QString &AName, const QString &ACaption, const QString &ADisplayFormat)
{
    FColumns.push_back({AName, ACaption, ADisplayFormat, 64});
    // The source gets the captions before FitColumns, which does nothing while the header's
    // section count differs from the number of columns.
    if (FDataSource)
        FDataSource->SetCaptions(Captions());
    FitColumns();
    return ColumnCount() - 1;
}

void TGridView::SetColumnCaption(int AColumn, const QString &ACaption)
{
    FColumns.at(size_t(AColumn)).Caption = ACaption;
    if (FDataSource)
        FDataSource->SetCaptions(Captions());
    // A longer caption may wrap onto more lines, so the height is measured again.
    FitHeaderHeight();
}

QStringList TGridView::Captions() const
{
    QStringList Result;
    for (const TGridColumn &C : FColumns)
        Result << C.Caption;
    return Result;
}

void TGridView::SetColumnDisplayFormat(int AColumn, const QString &AFormat)
{
    FColumns.at(size_t(AColumn)).DisplayFormat = AFormat;
    FTable->viewport()->update();
}

// The setting is handed to the data source and not kept here, so a source has to be set first.
// Turning a column off leaves the table's edit triggers on, because other columns may still be
// editable.
void TGridView::SetColumnEditable(int AColumn, bool AEditable)
{
    if (FDataSource)
        FDataSource->SetColumnEditable(AColumn, AEditable);
    if (AEditable)
        FTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void TGridView::SetColumnWidth(int AColumn, int AWidth)
{
    // At least 1, so that the total FitColumns divides by stays above zero and no column loses its
    // share entirely.
    FColumns.at(size_t(AColumn)).Width = qMax(1, AWidth);
    FitColumns();
}

void TGridView::SetDataSource(TcxCustomDataSource *ADataSource)
{
    // The source has to know the captions before the table is attached to it, and the columns and
    // footers are computed last, from the new source.
    FDataSource = ADataSource;
    FDataSource->SetCaptions(Captions());
    AttachModel();
    FitColumns();
    UpdateFooters();
}

void TGridView::SetHeaderWrapping(bool AWrap)
{
    FWrapHeader = AWrap;
    const int Alignment = AWrap ? int(Qt::AlignCenter) | int(Qt::TextWordWrap) : int(Qt::AlignCenter);
    FTable->horizontalHeader()->setDefaultAlignment(Qt::Alignment(QFlag(Alignment)));
    FitHeaderHeight();
}

void TGridView::FitHeaderHeight()
{
    if (!FWrapHeader)
        return;
    QHeaderView *Header = FTable->horizontalHeader();
    const QFontMetrics Metrics(Header->font());
    // Starts at the height of one line, so that empty captions do not make the header collapse;
    // the tallest wrapped caption then decides.
    int Height = Metrics.height();
    for (int I = 0; I < ColumnCount(); ++I) {
        // Measures the caption in the section's width less 8 pixels for margins. The height of
        // 10000 just leaves room for wrapping.
        const QRect Text = Metrics.boundingRect(QRect(0, 0, qMax(1, Header->sectionSize(I) - 8), 10000),
                                                Qt::TextWordWrap, Column(I).Caption);
        Height = qMax(Height, Text.height());
    }
    Header->setMinimumHeight(Height + 8);
}

void TGridView::SetSortingEnabled(bool AEnabled)
{
    // The proxy is created once and stays in place when sorting is turned off again, so rows are
    // still translated through it. A source that is already set has to be attached again to run
    // through the proxy.
    if (AEnabled && !FProxy) {
        FProxy = new QSortFilterProxyModel(this);
        if (FDataSource)
            AttachModel();
    }
    FTable->setSortingEnabled(AEnabled);
    // Until the user clicks a header the rows keep the order of the list.
    if (AEnabled)
        FTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

QColor TGridView::SelectionColor()
{
    return CSelectionColor;
}

void TGridView::SetGridLineColor(const QColor &AColor)
{
    FGridLineStyle->Color = AColor;
    FTable->viewport()->update();
}

// The reload handlers are connected after the view's own, so that the view has cleared its
// selection before the focused row is put back.
void TGridView::AttachModel()
{
    // This method runs again for a new proxy or a repeated source; without the disconnect the
    // reset handlers would be called twice for each reload.
    disconnect(FDataSource, nullptr, this, nullptr);
    if (FProxy) {
        FProxy->setSourceModel(FDataSource);
        FTable->setModel(FProxy);
    } else {
        FTable->setModel(FDataSource);
    }
    connect(FDataSource, &QAbstractItemModel::modelAboutToBeReset, this, &TGridView::AboutToReset);
    connect(FDataSource, &QAbstractItemModel::modelReset, this, &TGridView::AfterReset);
    // setModel gives the table a new selection model, so these two connections have to be made
    // after it.
    connect(FTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TGridView::CurrentRowChanged);
    connect(FTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TGridView::SelectionChanged);
}

// A mouse click moves the focus first and selects the row after; the sections read the selected
// record, so they hear of the change once the row is selected too.
void TGridView::CurrentRowChanged()
{
    const QModelIndex Current = FTable->selectionModel()->currentIndex();
    // Set when the focus has reached a row that is not selected yet; the signal is then left to
    // SelectionChanged.
    FFocusPending = Current.isValid() && !FTable->selectionModel()->isRowSelected(Current.row(), Current.parent());
    if (!FFocusPending)
        Q_EMIT FocusedRecordChanged();
}

void TGridView::SelectionChanged()
{
    // exchange clears the flag as it reads it, so one move of the focus is reported once. Without
    // the flag CurrentRowChanged has already reported the move, and this change stays silent.
    if (std::exchange(FFocusPending, false))
        Q_EMIT FocusedRecordChanged();
}

void TGridView::SetFooterVisible(bool AVisible)
{
    FFooterBar->setVisible(AVisible);
}

int TGridView::AddFooter(TFooterKind AKind, const QString &AFormat, int AColumn)
{
    FFooters.push_back({AKind, AFormat, AColumn, QString(), QVariant()});
    // Computed at once, so that a footer added after the data has been loaded shows its value
    // without a reload.
    UpdateFooters();
    return FooterCount() - 1;
}

void TGridView::SetFooterText(int AIndex, const QString &AText)
{
    FFooters.at(size_t(AIndex)).Text = AText;
    // An empty text leaves the value invalid, which marks the footer as having nothing to export.
    FFooters.at(size_t(AIndex)).Value = AText.isEmpty() ? QVariant() : QVariant(AText);
    FFooterBar->update();
}

void TGridView::BeginUpdate()
{
    if (FDataSource)
        FDataSource->BeginUpdate();
}

void TGridView::EndUpdate()
{
    if (FDataSource)
        FDataSource->EndUpdate();
}

int TGridView::RowCount() const
{
    // The table has no model until a data source is set; a count of 0 then makes the row methods
    // reject any row.
    return FTable->model() ? FTable->model()->rowCount() : 0;
}

int TGridView::RecordIndexOfRow(int ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        return -1;
    if (!FProxy)
        return ARow;
    // With the rows sorted so that record 3 comes first, row 0 gives 3; without a proxy the two
    // numbers are equal.
    return FProxy->mapToSource(FProxy->index(ARow, 0)).row();
}

int TGridView::RowOfRecord(int ARecordIndex) const
{
    // The limit is the source's own row count, so a record number kept from before a reload gives
    // -1 when the list has become too short.
    if (!FDataSource || ARecordIndex < 0 || ARecordIndex >= FDataSource->rowCount())
        return -1;
    if (!FProxy)
        return ARecordIndex;
    return FProxy->mapFromSource(FDataSource->index(ARecordIndex, 0)).row();
}

int TGridView::FocusedRow() const
{
    if (!FTable->selectionModel())
        return -1;
    const QModelIndex Current = FTable->selectionModel()->currentIndex();
    return Current.isValid() ? Current.row() : -1;
}

void TGridView::FocusRow(int ARow)
{
    if (ARow < 0 || ARow >= RowCount())
        return;
    const QModelIndex Index = FTable->model()->index(ARow, 0);
    // Makes the row current and selected in one step, because FocusedRow reads the current index
    // while SelectedRecordIndex reads the selection.
    FTable->selectionModel()->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FTable->scrollTo(Index);
}

int TGridView::SelectedRecordIndex() const
{
    if (!FTable->selectionModel())
        return -1;
    const QModelIndexList Rows = FTable->selectionModel()->selectedRows();
    return Rows.isEmpty() ? -1 : RecordIndexOfRow(Rows.constFirst().row());
}

QVariant TGridView::Value(int ARow, int AColumn) const
{
    if (ARow < 0 || ARow >= RowCount())
        return QVariant();
    return FTable->model()->index(ARow, AColumn).data();
}

QString TGridView::DisplayText(int ARow, int AColumn) const
{
    return FormatValue(Value(ARow, AColumn), AColumn);
}

QString TGridView::FormatValue(const QVariant &AValue, int AColumn) const
{
    if (!AValue.isValid())
        return QString();
    // Dates get one fixed pattern, whatever the column's display format is.
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The column number is checked before its format is read. A number in a column without a
    // format falls through to its plain text.
    if (TReportTable::IsNumber(AValue) && AColumn >= 0 && AColumn < ColumnCount()
        && !Column(AColumn).DisplayFormat.isEmpty())
        return FormatNumber(AValue.toDouble(), Column(AColumn).DisplayFormat);
    return AValue.toString();
}

bool TGridView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FTable->viewport() && AEvent->type() == QEvent::Resize)
        FitColumns();
    return QWidget::eventFilter(AWatched, AEvent);
}

// The columns share the visible width in the proportions of their design widths.
void TGridView::FitColumns()
{
    QHeaderView *Header = FTable->horizontalHeader();
    const int Available = FTable->viewport()->width();
    // Waits until the header has a section for each column and the viewport has a width.
    if (Header->count() != ColumnCount() || Available <= 0)
        return;
    int Total = 0;
    for (const TGridColumn &C : FColumns)
        Total += C.Width;
    if (Total <= 0)
        return;
    // resizeSection emits sectionResized; the flag makes SectionResized ignore these calls, which
    // it would otherwise take for a drag by the user.
    FFitting = true;
    int Used = 0;
    for (int Visual = 0; Visual < Header->count(); ++Visual) {
        const int Logical = Header->logicalIndex(Visual);
        // The visually last column takes what is left, so that rounding leaves no gap: three equal
        // columns in 100 pixels get 33, 33 and 34. The product is formed in 64 bits so that large
        // widths do not overflow.
        const int Size = Visual == Header->count() - 1
            ? Available - Used
            : int(qint64(FColumns[size_t(Logical)].Width) * Available / Total);
        Header->resizeSection(Logical, qMax(Header->minimumSectionSize(), Size));
        Used += Size;
    }
    FFitting = false;
    FitHeaderHeight();
    FFooterBar->update();
}

// A column dragged wider takes the room from its right neighbour, as a grid that fits its
// width does; the design widths follow in the same proportions.
void TGridView::SectionResized(int ASection, int AOldSize, int ANewSize)
{
    if (FFitting)
        return;
    QHeaderView *Header = FTable->horizontalHeader();
    // The neighbour is looked up by its place on the screen, as columns can be moved. For the last
    // column logicalIndex gives -1, and the final FitColumns alone restores the total width.
    const int Next = Header->logicalIndex(Header->visualIndex(ASection) + 1);
    FFitting = true;
    // A column dragged from 100 to 130 takes 30 from its neighbour, which goes from 120 to 90 but
    // not below the header's minimum.
    if (Next >= 0)
        Header->resizeSection(Next,
                              qMax(Header->minimumSectionSize(), Header->sectionSize(Next) - (ANewSize - AOldSize)));
    FFitting = false;
    // The old total is taken before the widths are overwritten, which keeps the design widths on
    // their scale: with a total of 256 in 512 visible pixels, a section of 130 becomes 65.
    int Total = 0;
    for (const TGridColumn &C : FColumns)
        Total += C.Width;
    const int Available = qMax(1, FTable->viewport()->width());
    for (int Column = 0; Column < ColumnCount(); ++Column)
        FColumns[size_t(Column)].Width = qMax(1, int(qint64(Header->sectionSize(Column)) * Total / Available));
    FitColumns();
}

// Counts and sums run over the source's records, so sorting does not affect them. Footers of kind
// fkNone are passed over here and keep the text the section gave them.
void TGridView::UpdateFooters()
{
    const int Count = FDataSource ? FDataSource->GetRecordCount() : 0;
    for (TGridFooter &Footer : FFooters) {
        if (Footer.Kind == TFooterKind::fkCount) {
            Footer.Value = Count;
            Footer.Text = FormatNumber(Count, Footer.Format);
        } else if (Footer.Kind == TFooterKind::fkSum) {
            double Sum = 0;
            // A value that cannot be read as a number adds 0 to the sum.
            for (int Record = 0; Record < Count; ++Record)
                Sum += FDataSource->GetValue(Record, Footer.Column).toDouble();
            Footer.Value = Sum;
            Footer.Text = FormatNumber(Sum, Footer.Format);
        }
    }
    FFooterBar->update();
}

void TGridView::AboutToReset()
{
    // The row has to be noted before the reset, since the view drops its current index during it.
    FRowBeforeReset = FocusedRow();
}

// A reload keeps the focused row where it was (or on the last row), and tells the section,
// whose record there may be another one now.
void TGridView::AfterReset()
{
    // Texts written by the section describe the old records, so they are cleared before the
    // section hears of the reload and can write new ones.
    for (TGridFooter &Footer : FFooters)
        if (Footer.Kind == TFooterKind::fkNone) {
            Footer.Text.clear();
            Footer.Value.clear();
        }
    UpdateFooters();
    FitColumns();
    // A record requested for this reload takes precedence over the old row. exchange uses the
    // request up, so a later reload does not jump to it again.
    const int Kept = RowOfRecord(std::exchange(FRecordAfterReset, -1));
    if (Kept >= 0) {
        FRowBeforeReset = -1;
        FocusRow(Kept);
        return;
    }
    // No row had the focus before, so none is chosen now and no signal is sent.
    if (FRowBeforeReset < 0)
        return;
    // With row 5 focused before and 3 rows left, row 2 gets the focus. An empty list gives -1; no
    // focus can move then, so the signal is sent directly to let the section clear what it shows.
    const int Row = qMin(FRowBeforeReset, RowCount() - 1);
    FRowBeforeReset = -1;
    if (Row >= 0)
        FocusRow(Row);
    else
        Q_EMIT FocusedRecordChanged();
}

#include "moc_GridViewClasses.cpp"
