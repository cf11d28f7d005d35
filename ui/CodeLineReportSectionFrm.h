#pragma once

#include "SectionBaseFrm.h"

#include <memory>

class ICurrentVersionChangeListener;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class TGridView;
class TProjectVersion;
class TProjectVersionDataSource;
class TProjectVersionList;
class TSourceFileDataSource;
class TSourceFileList;

// The main report: the project's versions newest first at the left, the files of the selected
// version with their line counts, ratios and totals at the right. Versions can be renamed and
// deleted from the version list's pop-up menu; a double-click opens a file.
class TCodeLineReportSectionForm : public TSectionBaseForm
{
    Q_OBJECT

public:
    explicit TCodeLineReportSectionForm(QWidget *AParent = nullptr);
    // Saves the file table's column widths.
    ~TCodeLineReportSectionForm() override;

    void InitialInstance() override;
    void OpenSection() override;
    // Reloads and selects the newest version.
    void RefreshSection() override;
    void ReloadSection() override;

    // Not owned; told when the newest version is deleted.
    void SetCurrentVersionChangeListener(ICurrentVersionChangeListener *AListener);

    // The data index of the selected version, -1 when none is selected.
    int SelectedVersionIndex() const;
    TProjectVersion *SelectedVersion() const;
    // The default name of an exported file: the selected version's name.
    QString ExportFileName() const;

    const TProjectVersionList &ProjectVersionList() const { return *FProjectVersionList; }
    const TSourceFileList &SourceFileList() const { return *FSourceFileList; }

    QGroupBox *grpData;
    TGridView *VersionTable;
    QSplitter *Splitter1;
    QLabel *lblPath;
    QLineEdit *edtPath;
    TGridView *SourceFileTable;
    QMenu *MainPopupMenu;
    QMenu *GroupPopupMenu;
    QAction *ExportExcelAction;
    QAction *ExportHTMLAction;
    QAction *ExportTXTAction;
    QAction *ExportCSVAction;
    QAction *RenameAction;
    QAction *DeleteAction;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void SetCaptions();
    void ReloadVersions(bool AKeepSelected = false);
    void ShowFooterRatios();

    void VersionTableFocusedRecordChanged();
    void SourceFileTableCellDblClick();
    void RenameActionExecute();
    void DeleteActionExecute();

    std::unique_ptr<TProjectVersionList> FProjectVersionList;
    std::unique_ptr<TProjectVersionDataSource> FProjectVersionDS;
    std::unique_ptr<TSourceFileList> FSourceFileList;
    std::unique_ptr<TSourceFileDataSource> FSourceFileDS;
    ICurrentVersionChangeListener *FCurrentVersionChangeListener = nullptr;
};
