#pragma once

#include "SectionBaseFrm.h"

#include <memory>

class QAction;
class QGroupBox;
class QMenu;
class QSplitter;
class TGridView;
class TVersionFilterFrame;
class TVersionIncrementalDataSource;
class TVersionIncrementalList;

// The versions of the current project that match the filter, oldest first, each with how much
// every line count and the number of files grew or shrank against the matching version before it.
class TVersionIncrementalReportSectionForm : public TSectionBaseForm
{
    Q_OBJECT

public:
    explicit TVersionIncrementalReportSectionForm(QWidget *AParent = nullptr);
    ~TVersionIncrementalReportSectionForm() override;

    void InitialInstance() override;
    // Both search again with the filter as the user left it.
    void OpenSection() override;
    void RefreshSection() override;
    // The same, keeping the focused row's version (by its count time) where it is still listed.
    void ReloadSection() override;

    const TVersionIncrementalList &VersionIncrementalList() const { return *FVersionIncrementalList; }

    QGroupBox *grpData;
    TVersionFilterFrame *FilterPanel;
    QSplitter *Splitter1;
    TGridView *MainGrid;
    QMenu *MainPopupMenu;
    QAction *ExportExcelAction;
    QAction *ExportHTMLAction;
    QAction *ExportTXTAction;
    QAction *ExportCSVAction;

private:
    void SetCaptions();
    void Search(bool AKeepFocused = false);
    QString ExportFileName() const;

    void btnSearchClick();

    std::unique_ptr<TVersionIncrementalList> FVersionIncrementalList;
    std::unique_ptr<TVersionIncrementalDataSource> FVersionIncrementalDS;
};
