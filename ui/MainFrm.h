#pragma once

#include "CommandListenerClasses.h"
#include "CurrentVersionChangeListenerClasses.h"
#include "DialogUtils.h"
#include "QMKManagerClasses.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QThread;
class TRibbon;
class TRibbonButton;
class TRibbonGroup;
class TSectionBaseForm;

// The program's only top-level window: the ribbon of commands, one section at a time in the
// client area, and the status bar with the modification hint.
class TMainForm : public QMainWindow, public ICurrentVersionChangeListener, public ICommandListener
{
    Q_OBJECT

public:
    // The sections, in the order they are freed.
    enum TSectionKind {
        skFirstProject,
        skCodeLineReport,
        skPieChart,
        skVersionCompare,
        skVersionComments,
        skVersionChangeLineChart,
        skVersionIncremental,
        skSectionCount
    };

    // AManager, when given, is freed by the window after its sections (the program's start
    // hands it over; tests keep their own).
    explicit TMainForm(std::unique_ptr<TQMKManager> AManager = nullptr, QWidget *AParent = nullptr);
    ~TMainForm() override;

    void CountIt() override;
    void CurrentVersionChanged() override;
    void CheckShowNoChangeOrDo();
    void CheckIfChangeConfirmDoOrNot();
    void CheckIfChangeLater();

    TSectionBaseForm *ActiveSection() const { return FActiveSection; }
    TSectionBaseForm *Section(TSectionKind AKind) const { return FSections[AKind]; }
    bool HintVisible() const;
    QString HintText() const;
    QWidget *StatusPanel() const { return FStatusPanel; }
    // Shown while the database file stands in for the team's server for this start.
    QLabel *StoreMark() const { return FStoreMark; }
    TRibbon *Ribbon() const { return FRibbon; }
    TRibbonButton *ButtonOf(QAction *AAction) const;

    // Starts the compaction tool when the window is gone; replaced by tests.
    static std::function<void()> StartCompaction;

    QAction *NewProjectAction;
    QAction *OpenProjectAction;
    QAction *EditProjectInfoAction;
    QAction *ChangePathAction;
    QAction *CheckModificationsAction;
    QAction *ImportHistoryAction;
    QAction *BackupDBAction;
    QAction *RestoreDBAction;
    QAction *CodeLineReportAction;
    QAction *PieChartAction;
    QAction *VersionCompareReportAction;
    QAction *VersionCommentsAction;
    QAction *VersionChangeLineChartAction;
    QAction *VersionIncrementalReportAction;
    QAction *CountItAction;
    QAction *SettingsAction;
    QAction *HelpAction;
    QAction *AboutAction;
    QAction *RefreshAction;

Q_SIGNALS:
    // A modification check has ended and its ending has run.
    void ModificationCheckDone();

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // Activation looks for changes other programs made while the user was elsewhere.
    bool event(QEvent *AEvent) override;

private:
    void CreateActions();
    void CreateRibbon();
    void CreateStatusBar();
    void FormShow();
    void SetCaptions();
    void RefreshTitle();
    void ShowStartSection();
    void ShowFirstRunSection();
    void ShowSection(TSectionBaseForm *ASection);
    void ShowReport(TSectionKind AKind);
    TSectionBaseForm *CreateReportSection(TSectionKind AKind);
    void EnableProjectCommands(bool AEnabled);
    // The import is there only for a project inside a Git work tree.
    void UpdateImportHistoryAction();
    void ShowHint();
    void HideHint();
    // The question may come before the window manager has given the window its final (maximised)
    // geometry; it is kept centred on the window as shown.
    void CentreRecountQuestion();
    // AEnding gets the check's answer, or its error (then AModified is false).
    void StartCheck(const std::function<void(bool AModified, const QString &AError)> &AEnding);

    // Other programs (the command line, another desktop) may change the database at any time. The
    // manager looks for their changes at the start of every outermost command, so that what it
    // writes follows them; the window shows them once the command has ended, from the event loop,
    // since a section's records may be held by the command until then (a dialog it shows, a
    // handler of the section's own grid). Activation looks as well. While a count is on, nothing
    // is reloaded: its thread uses the manager.
    void CommandEdge(TCommandEdge AEdge);
    void LookForChangesElsewhere();
    void PostReload();
    void ReloadAtSafePoint();
    void ShowChangesMadeElsewhere();

    void NewProjectActionExecute();
    void OpenProjectActionExecute();
    void EditProjectInfoActionExecute();
    void ChangePathActionExecute();
    void ImportHistoryActionExecute();
    // Tells why a backup or restore cannot be made of a server store; false for the file.
    bool RefusedOnServer(const char *AWhat);
    void BackupDBActionExecute();
    void RestoreDBActionExecute();
    void SettingsActionExecute();
    void HelpActionExecute();
    void AboutActionExecute();
    void RefreshActionExecute();

    std::unique_ptr<TQMKManager> FOwnedManager;
    TRibbon *FRibbon = nullptr;
    QList<TRibbonButton *> FButtons;
    QList<TRibbonGroup *> FWindowFontGroups;
    TRibbonGroup *FDatabaseGroup = nullptr;
    QWidget *FClientPanel = nullptr;
    QWidget *FStatusPanel = nullptr;
    QLabel *FStoreMark = nullptr;
    QLabel *FStatusText = nullptr;
    std::array<TSectionBaseForm *, skSectionCount> FSections{};
    std::array<QAction *, skSectionCount> FSectionActions{};
    TSectionBaseForm *FActiveSection = nullptr;
    QList<QPointer<QThread>> FChecks;
    bool FShown = false;
    bool FCounting = false;
    bool FAskingRecount = false;
    // The manager has read changes made elsewhere that the window does not show yet.
    bool FChangedElsewhere = false;
    // A look was asked for while it could not be done; the end of the command does it.
    bool FLookWanted = false;
    bool FReloadPosted = false;
    bool FProjectChangedElsewhere = false;
    // What kept the last look from reading the database (a file deleted, replaced or damaged):
    // told once, when the window can show it, and again only when it changes.
    QString FFault;
    bool FFaultToTell = false;
};
