#pragma once

#include "OptionBaseFrm.h"

#include <memory>

class QGroupBox;
class TCounterDataSource;
class TCounterRegistry;
class TCounterList;
class TGridView;

// The "Common" page: the extensions each language counter claims and its TODO markers, edited on
// a working copy that reaches the counters only through Apply.
class TCommonOptionFrame : public TOptionBaseFrame
{
    Q_OBJECT

public:
    explicit TCommonOptionFrame(QWidget *AParent = nullptr);
    ~TCommonOptionFrame() override;

    void InitFrame() override;
    void ShowFrame() override;
    // Hands every row's texts to its counter (the markers only where the language has line
    // comments), then rebuilds the manager's extension list; raises the first counter's write
    // failure after all counters and the list have been updated.
    void Apply() override;
    bool IsModified() override;

    TCounterList *CounterList() const { return FCounterList.get(); }

    QGroupBox *gbExts;
    TGridView *ExtGrid;

private:
    void colExtPropertiesValidate(int ARecordIndex, int AColumn, const QString &AText);
    // The manager's counters; before there is a manager (the dialog shown at a start whose store
    // could not be opened), counters of the page's own that save to the settings file alike.
    TCounterRegistry &Counters();

    std::unique_ptr<TCounterRegistry> FOwnCounters;

    std::unique_ptr<TCounterList> FCounterList;
    std::unique_ptr<TCounterDataSource> FCounterDS;
    int FExtColumn = -1;
    int FToDoColumn = -1;
};
