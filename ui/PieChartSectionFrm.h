#pragma once

#include "SectionBaseFrm.h"

#include <memory>

class QAction;
class QChart;
class QChartView;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPieSeries;
class QSplitter;
class TGridView;
class TProjectVersion;
class TProjectVersionDataSource;
class TProjectVersionList;

// The shares of source, comment and blank lines of the version selected in the list, as a pie.
class TPieChartSectionForm : public TSectionBaseForm
{
    Q_OBJECT

public:
    explicit TPieChartSectionForm(QWidget *AParent = nullptr);
    ~TPieChartSectionForm() override;

    void InitialInstance() override;
    // Keeps the selected version.
    void OpenSection() override;
    // Reloads and selects the newest version.
    void RefreshSection() override;
    void ReloadSection() override;

    // AValue as a percentage of ATotal; 0 for a total of 0.
    static double PercentOf(qint64 AValue, qint64 ATotal);

    // The data index of the selected version, -1 when none is selected.
    int SelectedVersionIndex() const;
    TProjectVersion *SelectedVersion() const;
    // The default name of an exported picture: the selected version's name.
    QString ExportFileName() const;

    QGroupBox *grpData;
    TGridView *VersionTable;
    QSplitter *Splitter1;
    QLabel *lblType;
    QComboBox *cbbType;
    QChartView *PieChartView;
    QChart *PieChart;
    QPieSeries *PieSeries;
    QMenu *MainPopupMenu;
    QAction *ExportImageAction;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void SetCaptions();
    void ReloadVersions(bool AKeepSelected = false);
    void RefreshPie();
    void ExportImageActionExecute();

    std::unique_ptr<TProjectVersionList> FProjectVersionList;
    std::unique_ptr<TProjectVersionDataSource> FProjectVersionDS;
};
