#pragma once

#include "ComparedVersionsClasses.h"
#include "SectionBaseFrm.h"

#include <QColor>

#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QVariant;
class TGridView;
class TProjectVersion;
class TProjectVersionDataSource;
class TProjectVersionList;
class TSourceCompareDataSource;
class TSourceCompareList;

// How a cell of the comparison table draws its text.
struct TCellLook
{
    QColor Color;
    bool Bold = false;

    bool operator==(const TCellLook &AOther) const = default;
};

// Sets one version of the project (the current version, picked in the combo box) against another
// (the history version, picked in the list), file by file: the current counts, the change of each
// count and whether the content changed. New, removed, grown and shrunk files stand out by colour.
// Which two are shown follows TComparedVersions: the newest against the second newest, until the
// user picks others.
class TVersionCompareReportSectionForm : public TSectionBaseForm
{
    Q_OBJECT

public:
    explicit TVersionCompareReportSectionForm(QWidget *AParent = nullptr);
    ~TVersionCompareReportSectionForm() override;

    void InitialInstance() override;
    // Reloads the versions and keeps the chosen ones, unless the project is another one or has
    // versions added or one of the two deleted: then the newest against the second newest.
    void OpenSection() override;
    // Reloads and goes back to the newest version against the second newest.
    void RefreshSection() override;
    // As OpenSection, but versions another program added keep the choice too.
    void ReloadSection() override;

    // The colour rule of the comparison table for a cell of column AColumn holding AValue, in a row
    // whose nominal lines are ANominalLines and nominal change ANominalCompare.
    static TCellLook CompareCellLook(int ANominalLines, int ANominalCompare, int AColumn, const QVariant &AValue);

    TProjectVersion *CurrentVersion() const;
    // The data index of the selected history row, -1 when none is selected.
    int HistoryVersionIndex() const;
    TProjectVersion *HistoryVersion() const;
    // The default name of an exported file: "<current>-<history>", empty unless both exist.
    QString ExportFileName() const;

    const TSourceCompareList &SourceCompareList() const { return *FSourceCompareList; }

    QGroupBox *grpData;
    QLabel *lblCurrentVersion;
    QComboBox *cbbCurrentVersion;
    TGridView *HistoryVersionTable;
    QSplitter *Splitter1;
    QLabel *lblCompare;
    TGridView *CompareTable;
    QMenu *MainPopupMenu;
    QAction *ExportExcelAction;
    QAction *ExportHTMLAction;
    QAction *ExportTXTAction;
    QAction *ExportCSVAction;

private:
    void SetCaptions();
    // Reloads the versions and shows the pair FCompared settles on.
    void ReloadVersions(bool AKeepOverAdded = false);
    void FillCurrentVersionBox();
    void RefreshCompare();
    void CompareAfterReload();

    void HistoryVersionTableFocusedRecordChanged();
    void cbbCurrentVersionPropertiesChange();

    std::unique_ptr<TProjectVersionList> FProjectVersionList;
    std::unique_ptr<TProjectVersionDataSource> FProjectVersionDS;
    std::unique_ptr<TSourceCompareList> FSourceCompareList;
    std::unique_ptr<TSourceCompareDataSource> FSourceCompareDS;
    TComparedVersions FCompared;
    // While the versions reload, the choices pass through passing states; one comparison follows.
    bool FReloading = false;
};
