#pragma once

#include "DateTimeUtils.h"
#include "SectionBaseFrm.h"

#include <memory>

class QAction;
class QGroupBox;
class QMenu;
class QSplitter;
class TGridView;
class TProjectVersion;
class TProjectVersionList;
class TVersionCommentsDataSource;
class TVersionFilterFrame;

// The versions of the current project that match the filter, newest first, with their time,
// name and comment. A version's name and comment are edited from the grid's pop-up menu or by a
// double-click.
class TVersionCommentsSectionForm : public TSectionBaseForm
{
    Q_OBJECT

public:
    explicit TVersionCommentsSectionForm(QWidget *AParent = nullptr);
    ~TVersionCommentsSectionForm() override;

    void InitialInstance() override;
    // Both search again with the filter as the user left it.
    void OpenSection() override;
    void RefreshSection() override;
    // The same, keeping the selected version where it is still listed.
    void ReloadSection() override;

    // The list index of the selected version, -1 when none is selected.
    int SelectedVersionIndex() const;
    TProjectVersion *SelectedVersion() const;

    const TProjectVersionList &ProjectVersionList() const { return *FProjectVersionList; }

    QGroupBox *grpData;
    TVersionFilterFrame *FilterPanel;
    QSplitter *Splitter1;
    TGridView *MainGrid;
    QMenu *MainPopupMenu;
    QAction *EditAction;
    QAction *ExportExcelAction;
    QAction *ExportHTMLAction;
    QAction *ExportTXTAction;
    QAction *ExportCSVAction;

private:
    void SetCaptions();
    void Search(bool AKeepSelected = false);
    TDateTime FromDateValue() const;
    TDateTime ToDateValue() const;
    void UpdateEditAction();
    QString ExportFileName() const;

    void btnSearchClick();
    void GridTableFocusedRecordChanged();
    void GridTableDblClick();
    void EditActionExecute();

    std::unique_ptr<TProjectVersionList> FProjectVersionList;
    std::unique_ptr<TVersionCommentsDataSource> FProjectVersionDS;
};
