#include "CommonOptionFrm.h"

#include "BaseCounterClasses.h"
#include "CounterDSClasses.h"
#include "DialogUtils.h"
#include "ErrorUtils.h"
#include "FormUtils.h"
#include "GridViewClasses.h"
#include "QMKManagerClasses.h"
#include "TextUtils.h"

#include <QGroupBox>

TCommonOptionFrame::TCommonOptionFrame(QWidget *AParent) : TOptionBaseFrame(AParent)
{
    setObjectName(QStringLiteral("CommonOptionFrame"));
    gbExts = new QGroupBox(this);
    gbExts->setGeometry(8, 8, 385, 182);
    ExtGrid = new TGridView(gbExts);
    ExtGrid->SetGridLineColor(TGridView::SelectionColor());
    ExtGrid->setGeometry(16, 22, 353, 150);
}

// Declared here so that the owned list and data source are complete types.
TCommonOptionFrame::~TCommonOptionFrame()
{
    // The data source goes first: it unhooks itself from the list.
    FCounterDS.reset();
    FCounterList.reset();
}

// The manager is looked up on every call rather than remembered. Without one, the fallback
// registry is built on the first call and kept, so InitFrame and Apply then work on the same
// counters.
TCounterRegistry &TCommonOptionFrame::Counters()
{
    if (TQMKManager *Manager = QMKManagerOrNull())
        return Manager->Counters();
    if (!FOwnCounters) {
        FOwnCounters = std::make_unique<TCounterRegistry>();
        FOwnCounters->AddStandardCounters();
    }
    return *FOwnCounters;
}

void TCommonOptionFrame::InitFrame()
{
    ApplyStandardFont(this);
    FTitle = QStringLiteral("Common");
    gbExts->setTitle(QStringLiteral("Source File Extensions"));
    // The order of these three calls must match the column numbers in
    // TCounterDataSource::GetValue: 0 language, 1 extensions, 2 markers.
    ExtGrid->AddColumn(QStringLiteral("colLanguage"), QStringLiteral("Language"));
    FExtColumn = ExtGrid->AddColumn(QStringLiteral("colExt"), QStringLiteral("Extension"));
    FToDoColumn = ExtGrid->AddColumn(QStringLiteral("colToDo"), QStringLiteral("TODO Markers"));
    ExtGrid->SetColumnWidth(0, 80);
    ExtGrid->SetColumnWidth(FExtColumn, 125);
    ExtGrid->SetColumnWidth(FToDoColumn, 145);

    // The list comes first because the data source is built on a reference to it.
    FCounterList = std::make_unique<TCounterList>();
    FCounterDS = std::make_unique<TCounterDataSource>(*FCounterList);
    ExtGrid->SetDataSource(FCounterDS.get());
    ExtGrid->SetColumnEditable(FExtColumn, true);
    ExtGrid->SetColumnEditable(FToDoColumn, true);
    connect(ExtGrid, &TGridView::CellEdited, this, CommandSlot(this, &TCommonOptionFrame::colExtPropertiesValidate));

    // The local variable hides the method of the same name, hence the explicit this.
    const TBaseCounterList &Counters = this->Counters().CounterList();
    FCounterDS->BeginUpdate();
    for (int I = 0; I < Counters.Count(); ++I) {
        const IBaseCounter *Counter = Counters.Items(I)->Counter();
        auto Row = std::make_unique<TCounter>();
        Row->SetName(Counter->GetName());
        Row->SetExts(WriteExtList(Counter->GetExts()));
        Row->SetHasLineComments(Counter->HasLineComments());
        // Rows without line comments keep an empty marker text.
        if (Row->HasLineComments())
            Row->SetToDos(WriteToDoList(Counter->GetToDos()));
        FCounterList->Add(std::move(Row));
    }
    FCounterDS->EndUpdate();
}

void TCommonOptionFrame::ShowFrame() {}

void TCommonOptionFrame::Apply()
{
    // Fetched before the local Counters below takes over the method's name.
    TCounterRegistry &Registry = Counters();
    const TBaseCounterList &Counters = Registry.CounterList();
    QString Failure;
    // Every counter gets its text even when one cannot save it: each keeps its new list in
    // memory anyway, and the union list must match the counters' lists.
    for (int I = 0; I < Counters.Count() && I < FCounterList->Count(); ++I) {
        IBaseCounter *Counter = Counters.Items(I)->Counter();
        const TCounter *Row = FCounterList->Items(I);
        try {
            Counter->SetExts(Row->Exts());
        } catch (const EQMKError &E) {
            if (Failure.isEmpty())
                Failure = E.Message();
        }
        if (!Row->HasLineComments())
            continue;
        // A separate try, so that a failure with the extensions does not skip the markers of the
        // same counter.
        try {
            Counter->SetToDos(Row->ToDos());
        } catch (const EQMKError &E) {
            if (Failure.isEmpty())
                Failure = E.Message();
        }
    }
    // Must come before the throw, since the counters already hold their new lists even when saving
    // failed.
    Registry.UpdateExts();
    if (!Failure.isEmpty())
        throw EQMKError(Failure);
}

bool TCommonOptionFrame::IsModified()
{
    // No comparison with the counters is made, so the page reports a change even when nothing was
    // edited.
    return true;
}

// Any text is accepted, the empty one too: it leaves the counter without extensions, or without
// TODO markers.
void TCommonOptionFrame::colExtPropertiesValidate(int ARecordIndex, int AColumn, const QString &AText)
{
    if (ARecordIndex < 0 || ARecordIndex >= FCounterList->Count())
        return;
    TCounter *Row = FCounterList->Items(ARecordIndex);
    if (AColumn == FExtColumn)
        Row->SetExts(AText);
    else if (AColumn == FToDoColumn && Row->HasLineComments())
        Row->SetToDos(AText);
    else
        return;
    // The grid is still committing the edit here, so only this record is redrawn.
    FCounterDS->RecordChanged(ARecordIndex);
}

#include "moc_CommonOptionFrm.cpp"
