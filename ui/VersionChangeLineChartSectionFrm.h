#pragma once

#include "DateTimeUtils.h"
#include "SectionBaseFrm.h"

#include <QDate>

class QAction;
class QBarCategoryAxis;
class QChart;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QCategoryAxis;
class TDateEdit;
class TVersionLineChartView;

// One line per chosen kind of line count across the versions of a period, oldest at the left.
// Reads the manager's versions each time it draws; the chart library draws them.
class TVersionChangeLineChartSectionForm : public TSectionBaseForm
{
    Q_OBJECT

public:
    explicit TVersionChangeLineChartSectionForm(QWidget *AParent = nullptr);

    void InitialInstance() override;
    void OpenSection() override;
    void RefreshSection() override;

    // The default name of an exported picture: the current project's name.
    QString ExportFileName() const;

    QGroupBox *grpData;
    QLabel *lblPeriod;
    QComboBox *cbbPeriod;
    QLabel *lblFrom;
    TDateEdit *edtFrom;
    QLabel *lblTo;
    TDateEdit *edtTo;
    QLabel *lblChartType;
    QListWidget *cbbChartType;
    QPushButton *btnSearch;
    QSplitter *Splitter1;
    TVersionLineChartView *LineChartView;
    // The chart view's own, named here as the section has always named them.
    QChart *LineChart;
    QBarCategoryAxis *VersionAxis;
    QCategoryAxis *LinesAxis;
    QMenu *MainPopupMenu;
    QAction *ExportImageAction;
    QAction *WholeHistoryAction; // back from a zoomed range

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void SetCaptions();
    void RefreshLineChart();
    void FitChartTypeBox();
    void ExportImageActionExecute();
};
