/*
 * Draws the line counts of the project's versions as a chart, filtered by a period and by ticked
 * line kinds. The constructor builds and connects the widgets; InitialInstance must follow, since
 * it sets the fonts, fills the lists and sizes the pane. Opening or refreshing the section, the
 * Search button, Enter in a filter control and a tick in the type list all end in
 * RefreshLineChart, which reads the filter from the controls afresh and hands versions and kinds
 * to the chart view. A popup menu on the chart exports it as a picture or leaves a zoomed range.
 */
#include "VersionChangeLineChartSectionFrm.h"

#include "DateEditClasses.h"
#include "DialogUtils.h"
#include "FormUtils.h"
#include "GridUtils.h"
#include "PeriodBoxUtils.h"
#include "PictureUtils.h"
#include "QMKManagerClasses.h"
#include "VersionLineChartClasses.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Rows of a check list as tight as a line of text, the box and the text side by side, so that
// the six kinds fit the list's designed size; a click anywhere on a row, or Space, ticks it.
class TCompactCheckDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        // The option comes in as const, so a copy is filled with the item's text, check state and
        // colours.
        QStyleOptionViewItem Option = AOption;
        initStyleOption(&Option, AIndex);
        const QWidget *View = Option.widget;
        // An option can come without a widget; the application's style then stands in.
        QStyle *Style = View ? View->style() : QApplication::style();
        if (Option.state & QStyle::State_Selected)
            APainter->fillRect(Option.rect, Option.palette.brush(QPalette::Highlight));
        // In a row 14 pixels high the box is 12 square, one pixel in from the top and left, and
        // the text starts at 12 + 4 = 16.
        const int Box = Option.rect.height() - 2;
        QStyleOptionViewItem Check = Option;
        Check.rect = QRect(Option.rect.left() + 1, Option.rect.top() + 1, Box, Box);
        // The style draws the tick from the state flags, not from checkState, so both flags are
        // cleared first and the one that fits is set.
        Check.state = (Check.state & ~(QStyle::State_On | QStyle::State_Off))
            | (Option.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        Style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &Check, APainter, View);
        APainter->setPen(
            Option.palette.color(Option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        APainter->drawText(Option.rect.adjusted(Box + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Option.text);
    }

    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        const QFontMetrics Metrics(AOption.font);
        // Must agree with paint: the row is as high as the font, so height + 2 equals the box
        // (height - 2) plus the 4 pixels before the text. At height 14 both give 16.
        return {Metrics.height() + 2 + Metrics.horizontalAdvance(AIndex.data().toString()), Metrics.height()};
    }

    bool editorEvent(QEvent *AEvent, QAbstractItemModel *AModel, const QStyleOptionViewItem &,
                     const QModelIndex &AIndex) override
    {
        // The release counts, not the press, so one click toggles once. The position is not
        // compared with the box, which is what makes the whole row clickable.
        const bool Click = AEvent->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton;
        const bool Key = AEvent->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Space
                || static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Select);
        if (!Click && !Key)
            return false;
        const bool Checked = AIndex.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Storing the state makes the list emit itemChanged, and through that the chart is
        // redrawn.
        return AModel->setData(AIndex, Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

} // namespace

TVersionChangeLineChartSectionForm::TVersionChangeLineChartSectionForm(QWidget *AParent) : TSectionBaseForm(AParent)
{
    setObjectName(QStringLiteral("VersionChangeLineChartSectionForm"));

    grpData = new QGroupBox(this);
    grpData->setObjectName(QStringLiteral("grpData"));
    grpData->setMinimumWidth(160);
    auto *Panel = new QWidget(grpData);
    Panel->setObjectName(QStringLiteral("FilterPanel"));
    Panel->setAutoFillBackground(true);
    Panel->setBackgroundRole(QPalette::Window);
    lblPeriod = new QLabel(Panel);
    cbbPeriod = new QComboBox(Panel);
    cbbPeriod->setObjectName(QStringLiteral("cbbPeriod"));
    lblFrom = new QLabel(Panel);
    edtFrom = new TDateEdit(Panel);
    edtFrom->setObjectName(QStringLiteral("edtFrom"));
    lblTo = new QLabel(Panel);
    edtTo = new TDateEdit(Panel);
    edtTo->setObjectName(QStringLiteral("edtTo"));
    lblChartType = new QLabel(Panel);
    cbbChartType = new QListWidget(Panel);
    cbbChartType->setObjectName(QStringLiteral("cbbChartType"));
    cbbChartType->setFixedSize(101, 82);
    cbbChartType->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    btnSearch = new QPushButton(Panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    lblPeriod->setBuddy(cbbPeriod);
    lblFrom->setBuddy(edtFrom);
    lblTo->setBuddy(edtTo);
    lblChartType->setBuddy(cbbChartType);

    auto *PanelLayout = new QGridLayout(Panel);
    PanelLayout->setContentsMargins(6, 8, 6, 8);
    PanelLayout->setVerticalSpacing(8);
    PanelLayout->addWidget(lblPeriod, 0, 0);
    PanelLayout->addWidget(cbbPeriod, 0, 1);
    PanelLayout->addWidget(lblFrom, 1, 0);
    PanelLayout->addWidget(edtFrom, 1, 1);
    PanelLayout->addWidget(lblTo, 2, 0);
    PanelLayout->addWidget(edtTo, 2, 1);
    PanelLayout->addWidget(lblChartType, 3, 0, Qt::AlignTop);
    PanelLayout->addWidget(cbbChartType, 3, 1);
    PanelLayout->addWidget(btnSearch, 4, 1, Qt::AlignRight);
    PanelLayout->setColumnStretch(1, 1);
    PanelLayout->setRowStretch(5, 1);
    auto *GroupLayout = new QVBoxLayout(grpData);
    GroupLayout->setContentsMargins(2, 2, 2, 2);
    GroupLayout->addWidget(Panel);

    LineChartView = new TVersionLineChartView(this);
    LineChart = LineChartView->LineChart;
    VersionAxis = LineChartView->VersionAxis;
    LinesAxis = LineChartView->LinesAxis;

    // The default pane width used here is provisional; InitialInstance sets the sizes again once
    // fonts and captions are known.
    Splitter1 = CreateSplitter(grpData, LineChartView);

    // Actions are made without text; SetCaptions gives them theirs.
    ExportImageAction = new QAction(PictureIcon(TPicture::ppExport), QString(), this);
    connect(ExportImageAction, &QAction::triggered, this,
            CommandSlot(this, &TVersionChangeLineChartSectionForm::ExportImageActionExecute));
    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));
    WholeHistoryAction = new QAction(this);
    WholeHistoryAction->setObjectName(QStringLiteral("WholeHistoryAction"));
    // Starts disabled because nothing is zoomed yet; from then on ZoomChanged keeps it in step
    // with the view.
    WholeHistoryAction->setEnabled(false);
    connect(WholeHistoryAction, &QAction::triggered, LineChartView, &TVersionLineChartView::ZoomWhole);
    connect(LineChartView, &TVersionLineChartView::ZoomChanged, this,
            [this] { WholeHistoryAction->setEnabled(LineChartView->IsZoomed()); });
    MainPopupMenu->addAction(ExportImageAction);
    MainPopupMenu->addAction(WholeHistoryAction);

    // A scrolling view gets its mouse events on the viewport, so a filter on the view itself would
    // miss the right button.
    LineChartView->viewport()->installEventFilter(this);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget *Control : {static_cast<QWidget *>(cbbPeriod), static_cast<QWidget *>(edtFrom),
                             static_cast<QWidget *>(edtTo), static_cast<QWidget *>(cbbChartType)})
        Control->installEventFilter(this);

    connect(btnSearch, &QPushButton::clicked, this,
            CommandSlot(this, &TVersionChangeLineChartSectionForm::RefreshLineChart));
    // cbbPeriodPropertiesChange
    connect(cbbPeriod, &QComboBox::currentIndexChanged, this, [this] { ApplyPeriod(edtFrom, edtTo, cbbPeriod); });
    // edtFromPropertiesChange, edtToPropertiesChange: a date of one's own is a customized period.
    for (TDateEdit *Edit : {edtFrom, edtTo})
        connect(Edit, &TDateEdit::DateChanged, this, [this] { cbbPeriod->setCurrentIndex(cbbPeriod->count() - 1); });
    // cbbChartTypeEditValueChanged
    connect(cbbChartType, &QListWidget::itemChanged, this,
            CommandSlot(this, &TVersionChangeLineChartSectionForm::RefreshLineChart));
}

void TVersionChangeLineChartSectionForm::InitialInstance()
{
    // Comes first, because the menu, caption, filter and chart fonts below are all derived from
    // font().
    ApplyStandardFont(this);
    MainPopupMenu->setFont(font());
    grpData->setFont(BoldFont(font()));
    // The filter controls keep the plain font; the weight must be set, or the caption's bold is inherited.
    QFont PlainFont = font();
    PlainFont.setBold(false);
    // Found by the object name given in the constructor; the two strings must stay the same, as a
    // failed search would return null and be dereferenced here.
    grpData->findChild<QWidget *>(QStringLiteral("FilterPanel"))->setFont(PlainFont);
    LineChartView->ApplyLook(font());
    // The order matters: FitChartTypeBox measures the rows that SetCaptions adds, and the pane
    // width below depends on the captions and on the fitted list.
    SetCaptions();
    FitChartTypeBox();
    // 161 pixels in the program's face; a wider substitute gets what its caption and filter need.
    const int PaneWidth = HasStandardFace() ? 161 : qMax(161, grpData->minimumSizeHint().width());
    // The minimum is raised together with the size, so that dragging the splitter cannot squeeze
    // the filter below what it needs.
    grpData->setMinimumWidth(PaneWidth);
    Splitter1->setSizes({PaneWidth, 756});
    cbbPeriod->setCurrentIndex(0);
    // The chart is drawn when the section opens.
    const QSignalBlocker Blocker(cbbChartType);
    // Row 0 exists because SetCaptions has filled the list. With this tick the first chart has one
    // line instead of none.
    cbbChartType->item(0)->setCheckState(Qt::Checked);
}

void TVersionChangeLineChartSectionForm::SetCaptions()
{
    grpData->setTitle(QStringLiteral("Version Change Line Chart"));
    lblPeriod->setText(QStringLiteral("&Period"));
    lblFrom->setText(QStringLiteral("&From"));
    lblTo->setText(QStringLiteral("&To"));
    lblChartType->setText(QStringLiteral("&Type"));
    btnSearch->setText(QStringLiteral("Search(F5)"));
    ExportImageAction->setText(QStringLiteral("Export to &Image"));
    WholeHistoryAction->setText(QStringLiteral("Show &Whole History"));
    {
        // Filling the list is no check change of the user's.
        const QSignalBlocker Blocker(cbbChartType);
        // Clearing also drops the user's ticks, so calling this again leaves every kind unticked
        // until something ticks one.
        cbbChartType->clear();
        // Rows are added in the order of TLineKind, so a row's number is its kind;
        // RefreshLineChart relies on this when it turns rows back into kinds.
        for (int Kind = 0; Kind < CLineKindCount; ++Kind) {
            auto *Item = new QListWidgetItem(QString::fromLatin1(LineKindInfo(TLineKind(Kind)).Title), cbbChartType);
            Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            Item->setCheckState(Qt::Unchecked);
        }
    }
    FillPeriodItems(cbbPeriod);
}

// 101 x 82 shows the six kinds in the program's face; a wider or taller substitute gets the room
// it needs, so that no kind hides behind a scroll bar.
void TVersionChangeLineChartSectionForm::FitChartTypeBox()
{
    if (HasStandardFace()) {
        // The list is made the delegate's parent so that it is deleted with it; setItemDelegate
        // itself takes no ownership.
        cbbChartType->setItemDelegate(new TCompactCheckDelegate(cbbChartType));
        cbbChartType->setFixedSize(101, 82);
        cbbChartType->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return;
    }
    // The frame is drawn inside the fixed size, so both its sides are added to what the rows need.
    const int Frame = 2 * cbbChartType->frameWidth();
    int Width = 101;
    int Height = Frame;
    for (int I = 0; I < cbbChartType->count(); ++I) {
        const QSize Item = cbbChartType->sizeHintForIndex(cbbChartType->model()->index(I, 0));
        // The list grows to its widest row: with a frame of 2 in total, a row of 110 pixels gives
        // 110 + 2 + 4 = 116, while a row of 80 leaves the width at 101.
        Width = qMax(Width, Item.width() + Frame + 4);
        Height += Item.height();
    }
    // The designed 82 is the lower limit: six rows of 17 and a frame of 2 make 104, but six rows
    // of 12 make 74 and the list stays at 82.
    cbbChartType->setFixedSize(Width, qMax(82, Height));
}

void TVersionChangeLineChartSectionForm::OpenSection()
{
    RefreshLineChart();
}

void TVersionChangeLineChartSectionForm::RefreshSection()
{
    RefreshLineChart();
}

QString TVersionChangeLineChartSectionForm::ExportFileName() const
{
    return QMKManager().Project().Name();
}

void TVersionChangeLineChartSectionForm::RefreshLineChart()
{
    // The dates as typed, also when Enter searches before the edit has taken its text.
    const QDate From = TDateEdit::ParseDate(edtFrom->text());
    const QDate To = TDateEdit::ParseDate(edtTo->text());
    const QList<const TProjectVersion *> Versions = VersionsInPeriod(QMKManager().ProjectVersionList(), From, To);
    // Kinds are collected in row order: ticks on rows 0 and 3 give kinds 0 and 3. With no tick the
    // list is empty and is still passed on, so the view learns that no line is wanted.
    QList<TLineKind> Kinds;
    for (int Kind = 0; Kind < cbbChartType->count(); ++Kind)
        if (cbbChartType->item(Kind)->checkState() == Qt::Checked)
            Kinds << TLineKind(Kind);
    LineChartView->SetVersions(Versions, Kinds);
}

bool TVersionChangeLineChartSectionForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // LineChartMouseDown: the menu opens where the right button is pressed.
    if (AWatched == LineChartView->viewport() && AEvent->type() == QEvent::MouseButtonPress) {
        // The cast relies on the event type checked just above; the same holds for the key event
        // below.
        const auto *Event = static_cast<QMouseEvent *>(AEvent);
        if (Event->button() == Qt::RightButton) {
            // The popup returns at once and needs screen coordinates. Returning true afterwards
            // keeps this press from the chart view, so it cannot also start an action there.
            MainPopupMenu->popup(Event->globalPosition().toPoint());
            return true;
        }
    } else if (AEvent->type() == QEvent::KeyPress && AWatched != LineChartView->viewport()) {
        // The Enter key in a filter control searches; the control still gets the key.
        const auto *Event = static_cast<QKeyEvent *>(AEvent);
        // Return is the main key, Enter the one on the number pad. Going through the button keeps
        // a single search path, the one connected to its click.
        if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
            btnSearch->click();
    }
    return TSectionBaseForm::eventFilter(AWatched, AEvent);
}

void TVersionChangeLineChartSectionForm::ExportImageActionExecute()
{
    ExportChartToImageFile(LineChartView, ExportFileName());
}

#include "moc_VersionChangeLineChartSectionFrm.cpp"
