#include "MainFrm.h"

#include "AboutFrm.h"
#include "BackupUtils.h"
#include "ChangePathFrm.h"
#include "CheckModificationThreadClasses.h"
#include "CodeLineReportSectionFrm.h"
#include "CountCompleteFrm.h"
#include "CountThreadClasses.h"
#include "CountingFrm.h"
#include "DialogUtils.h"
#include "ErrorUtils.h"
#include "FileDialogUtils.h"
#include "FirstProjectSectionFrm.h"
#include "FormUtils.h"
#include "GitHistoryClasses.h"
#include "HistoryImportFrm.h"
#include "OptionFrm.h"
#include "PictureUtils.h"
#include "PieChartSectionFrm.h"
#include "ProjectEditFrm.h"
#include "ProjectFrm.h"
#include "QMKManagerClasses.h"
#include "RibbonClasses.h"
#include "SettingsUtils.h"
#include "UiLogUtils.h"
#include "VersionChangeLineChartSectionFrm.h"
#include "VersionCommentsSectionFrm.h"
#include "VersionCompareReportSectionFrm.h"
#include "VersionIncrementalReportSectionFrm.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace {

// A check that ran unasked and failed is only logged: the next count command tells what is wrong.
void WarnCheckFailed(const QString &AError)
{
    if (!AError.isEmpty())
        qCWarning(LogUi).noquote() << "The check for changes that ran unasked failed:" << AError;
}

const QString CVersionText = QStringLiteral("7.5");
const QString CBackupFilter = QStringLiteral("QMK Database Backup Files(*.bak)|*.bak");
const QString CHelpPage = QStringLiteral("pythonscreenshot.htm");

void StartBramlet()
{
    QProcess::startDetached(GetProgramFolder() + QStringLiteral("Bramlet"), {});
}

} // namespace

std::function<void()> TMainForm::StartCompaction = StartBramlet;

TMainForm::TMainForm(std::unique_ptr<TQMKManager> AManager, QWidget *AParent)
    : QMainWindow(AParent), FOwnedManager(std::move(AManager))
{
    setMinimumSize(780, 560);
    resize(917, 125 + 548 + 23);
    CreateActions();
    CreateRibbon();
    FClientPanel = new QWidget(this);
    auto *ClientLayout = new QVBoxLayout(FClientPanel);
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(FClientPanel);
    CreateStatusBar();
    SetMainWindow(this);
    CommandEdgeHook = [this](TCommandEdge AEdge) { CommandEdge(AEdge); };
}

// Sections go first, in a fixed order; then the manager; the compaction tool starts last.
TMainForm::~TMainForm()
{
    CommandEdgeHook = nullptr;
    for (TSectionBaseForm *&Section : FSections) {
        delete Section;
        Section = nullptr;
    }
    FActiveSection = nullptr;
    // A check still running reads nothing of the manager, but its ending would; it goes with
    // the window.
    for (const QPointer<QThread> &Check : FChecks)
        if (Check) {
            Check->wait();
            delete Check.data();
        }
    if (FOwnedManager) {
        SetQMKManager(nullptr);
        FOwnedManager.reset();
    }
    if (StartCompaction)
        StartCompaction();
}

void TMainForm::CreateActions()
{
    const auto Make = [this](TPicture APicture, void (TMainForm::*AHandler)()) {
        auto *Action = new QAction(PictureIcon(APicture), QString(), this);
        if (AHandler)
            connect(Action, &QAction::triggered, this, CommandSlot(this, AHandler));
        addAction(Action);
        return Action;
    };
    NewProjectAction = Make(TPicture::ppNewProject, &TMainForm::NewProjectActionExecute);
    OpenProjectAction = Make(TPicture::ppOpenProject, &TMainForm::OpenProjectActionExecute);
    EditProjectInfoAction = Make(TPicture::ppEditProject, &TMainForm::EditProjectInfoActionExecute);
    ChangePathAction = Make(TPicture::ppFolder, &TMainForm::ChangePathActionExecute);
    CheckModificationsAction = Make(TPicture::ppCount, &TMainForm::CheckShowNoChangeOrDo);
    ImportHistoryAction = Make(TPicture::ppHistory, &TMainForm::ImportHistoryActionExecute);
    BackupDBAction = Make(TPicture::ppBackup, &TMainForm::BackupDBActionExecute);
    RestoreDBAction = Make(TPicture::ppRestore, &TMainForm::RestoreDBActionExecute);
    CodeLineReportAction = Make(TPicture::ppCodeLineReport, nullptr);
    PieChartAction = Make(TPicture::ppPieChart, nullptr);
    VersionCompareReportAction = Make(TPicture::ppCompare, nullptr);
    VersionCommentsAction = Make(TPicture::ppComments, nullptr);
    VersionChangeLineChartAction = Make(TPicture::ppLineChart, nullptr);
    VersionIncrementalReportAction = Make(TPicture::ppIncremental, nullptr);
    CountItAction = Make(TPicture::ppCount, &TMainForm::CheckShowNoChangeOrDo);
    SettingsAction = Make(TPicture::ppSettings, &TMainForm::SettingsActionExecute);
    HelpAction = Make(TPicture::ppHelp, &TMainForm::HelpActionExecute);
    AboutAction = Make(TPicture::ppAbout, &TMainForm::AboutActionExecute);
    RefreshAction = Make(TPicture::ppCount, &TMainForm::RefreshActionExecute);
    HelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    RefreshAction->setShortcut(QKeySequence(Qt::Key_F5));

    FSectionActions = {nullptr,
                       CodeLineReportAction,
                       PieChartAction,
                       VersionCompareReportAction,
                       VersionCommentsAction,
                       VersionChangeLineChartAction,
                       VersionIncrementalReportAction};
    for (int Kind = skCodeLineReport; Kind < skSectionCount; ++Kind) {
        QAction *Action = FSectionActions[size_t(Kind)];
        Action->setCheckable(true);
        connect(Action, &QAction::triggered, this,
                [this, Kind] { RunCommand([&] { ShowReport(TSectionKind(Kind)); }); });
    }
}

void TMainForm::CreateRibbon()
{
    FRibbon = new TRibbon(this);
    QWidget *ProjectTab = FRibbon->AddTab(QString());
    QWidget *StartTab = FRibbon->AddTab(QString());
    TRibbonGroup *ProjectGroup = FRibbon->AddGroup(ProjectTab, QStringLiteral("Project Management"));
    for (QAction *Action : {NewProjectAction, OpenProjectAction, EditProjectInfoAction, ChangePathAction,
                            CheckModificationsAction, ImportHistoryAction})
        FButtons << ProjectGroup->AddButton(Action);
    FDatabaseGroup = FRibbon->AddGroup(ProjectTab, QStringLiteral("Database"));
    for (QAction *Action : {BackupDBAction, RestoreDBAction})
        FButtons << FDatabaseGroup->AddButton(Action);
    TRibbonGroup *ReportGroup = FRibbon->AddGroup(StartTab, QStringLiteral("Reports"));
    for (int Kind = skCodeLineReport; Kind < skSectionCount; ++Kind)
        FButtons << ReportGroup->AddButton(FSectionActions[size_t(Kind)]);
    TRibbonGroup *CountGroup = FRibbon->AddGroup(StartTab, QStringLiteral("Counting"));
    FButtons << CountGroup->AddButton(CountItAction);
    TRibbonGroup *HelpGroup = FRibbon->AddGroup(StartTab, QStringLiteral("Help"));
    for (QAction *Action : {SettingsAction, HelpAction, AboutAction})
        FButtons << HelpGroup->AddButton(Action);
    FWindowFontGroups = {ProjectGroup, ReportGroup, CountGroup, HelpGroup};
    FRibbon->setCurrentWidget(StartTab);
    setMenuWidget(FRibbon);
}

void TMainForm::CreateStatusBar()
{
    auto *Bar = new QStatusBar(this);
    Bar->setFixedHeight(23);
    Bar->setSizeGripEnabled(false);
    FStatusPanel = new QWidget(Bar);
    auto *Layout = new QHBoxLayout(FStatusPanel);
    Layout->setContentsMargins(2, 0, 2, 0);
    auto *Image = new QLabel(FStatusPanel);
    Image->setPixmap(Picture(TPicture::ppHint, 16));
    FStatusText = new QLabel(FStatusPanel);
    FStatusText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Layout->addWidget(Image);
    Layout->addWidget(FStatusText, 1);
    Bar->addWidget(FStatusPanel, 1);
    FStoreMark = new QLabel(Bar);
    FStoreMark->setObjectName(QStringLiteral("StoreMark"));
    FStoreMark->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    FStoreMark->setText(
        QStringLiteral("Team database not in use: versions counted now stay out of the team's history"));
    FStoreMark->setVisible(DatabaseFileOverride());
    Bar->addPermanentWidget(FStoreMark);
    FStatusPanel->installEventFilter(this);
    FStatusText->installEventFilter(this);
    Image->installEventFilter(this);
    setStatusBar(Bar);
}

// A click on the status bar panel counts.
bool TMainForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease && FStatusPanel->isVisible()) {
        auto *Widget = qobject_cast<QWidget *>(AWatched);
        if (Widget && (Widget == FStatusPanel || FStatusPanel->isAncestorOf(Widget))
            && static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
            RunCommand([this] { CountIt(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

bool TMainForm::event(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::WindowActivate && FShown)
        PostReload();
    const bool Result = QMainWindow::event(AEvent);
    if ((AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Move) && FAskingRecount)
        CentreRecountQuestion();
    return Result;
}

void TMainForm::showEvent(QShowEvent *AEvent)
{
    QMainWindow::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        RunCommand([this] { FormShow(); });
    }
}

void TMainForm::FormShow()
{
    ApplyStandardFont(this);
    for (TRibbonGroup *Group : FWindowFontGroups)
        Group->CaptionLabel()->setFont(font());
    QFont DatabaseFont = font();
    DatabaseFont.setPointSize(9);
    FDatabaseGroup->CaptionLabel()->setFont(DatabaseFont);
    SetCaptions();
    RefreshTitle();
    ShowStartSection();
    CheckIfChangeConfirmDoOrNot();
}

void TMainForm::SetCaptions()
{
    FRibbon->setTabText(0, QStringLiteral("Project"));
    FRibbon->setTabText(1, QStringLiteral("Start"));
    struct TCaption
    {
        QAction *Action;
        const char *Caption;
        const char *Header;
    };
    const TCaption Captions[] = {
        {NewProjectAction, "New Project", "New Project"},
        {OpenProjectAction, "Open Project", "Open Project"},
        {EditProjectInfoAction, "Edit Current Project Info", "Edit Current Project Information"},
        {ChangePathAction, "Change Directory", "Change Directory of Current Project"},
        {CheckModificationsAction, "Count Current Project", "Count Current Project"},
        {ImportHistoryAction, "Import History", "Import History from Git"},
        {BackupDBAction, "Backup Database", "Backup Database"},
        {RestoreDBAction, "Restore Database", "Restore Database"},
        {CodeLineReportAction, "&Code Line Report", "Code Line Report"},
        {PieChartAction, "Pie Chart", "Pie Chart"},
        {VersionCompareReportAction, "Version Comparison Report", "Version Comparison Report"},
        {VersionCommentsAction, "Version Comments", "Version Comments"},
        {VersionChangeLineChartAction, "Version Change Line Chart", "Version Change Line Chart"},
        {VersionIncrementalReportAction, "Version Incremental Report", "Version Incremental Report"},
        {CountItAction, "Count It!", "Count It!"},
        {SettingsAction, "&Settings", "Settings"},
        {HelpAction, "&Help", "Online Help"},
        {AboutAction, "&About", "About Quillmark"},
    };
    const QList<QAction *> Reports(FSectionActions.begin() + 1, FSectionActions.end());
    for (const TCaption &C : Captions) {
        C.Action->setText(QString::fromUtf8(C.Caption));
        TRibbonButton *Button = ButtonOf(C.Action);
        const QString Description = C.Action == CodeLineReportAction
            ? QStringLiteral("You can get all code line reports of your source code files")
            : QString();
        const QPixmap Shot = Reports.contains(C.Action) ? C.Action->icon().pixmap(64, 64) : QPixmap();
        Button->SetScreenTip(QString::fromUtf8(C.Header), Description, Shot);
    }
    RefreshAction->setText(QStringLiteral("Refresh"));
}

TRibbonButton *TMainForm::ButtonOf(QAction *AAction) const
{
    for (TRibbonButton *Button : FButtons)
        if (Button->defaultAction() == AAction)
            return Button;
    return nullptr;
}

void TMainForm::RefreshTitle()
{
    const QString Name = QMKManager().Project().Name();
    QString Title = ApplicationTitle() + u' ' + CVersionText;
    if (DatabaseFileOverride())
        Title += QStringLiteral(" [Database File - the team database is not in use]");
    setWindowTitle(Name.isEmpty() ? Title : Name + QStringLiteral(" - ") + Title);
    UpdateImportHistoryAction(); // the project may be another one
}

void TMainForm::ShowStartSection()
{
    if (QMKManager().Project().ID().isEmpty())
        ShowFirstRunSection();
    for (int Kind = skCodeLineReport; Kind < skSectionCount && !FActiveSection; ++Kind)
        FSectionActions[size_t(Kind)]->trigger();
}

void TMainForm::ShowFirstRunSection()
{
    if (!FSections[skFirstProject]) {
        auto *Section = CreateSection<TFirstProjectSectionForm>(FClientPanel);
        Section->hide();
        Section->SetCommandListener(this);
        FSections[skFirstProject] = Section;
    }
    ShowSection(FSections[skFirstProject]);
    EnableProjectCommands(false);
}

void TMainForm::ShowSection(TSectionBaseForm *ASection)
{
    if (ASection != FActiveSection) {
        if (FActiveSection) {
            FActiveSection->CloseSection();
            FActiveSection->hide();
            FClientPanel->layout()->removeWidget(FActiveSection);
        }
        FActiveSection = ASection;
        FClientPanel->layout()->addWidget(ASection);
        ASection->show();
        ASection->OpenSection();
    }
    for (int Kind = skCodeLineReport; Kind < skSectionCount; ++Kind)
        FSectionActions[size_t(Kind)]->setChecked(FActiveSection && FSections[size_t(Kind)] == FActiveSection);
}

TSectionBaseForm *TMainForm::CreateReportSection(TSectionKind AKind)
{
    switch (AKind) {
    case skCodeLineReport: {
        auto *Section = CreateSection<TCodeLineReportSectionForm>(FClientPanel);
        Section->SetCurrentVersionChangeListener(this);
        return Section;
    }
    case skPieChart: return CreateSection<TPieChartSectionForm>(FClientPanel);
    case skVersionCompare: return CreateSection<TVersionCompareReportSectionForm>(FClientPanel);
    case skVersionComments: return CreateSection<TVersionCommentsSectionForm>(FClientPanel);
    case skVersionChangeLineChart: return CreateSection<TVersionChangeLineChartSectionForm>(FClientPanel);
    case skVersionIncremental: return CreateSection<TVersionIncrementalReportSectionForm>(FClientPanel);
    default: return nullptr;
    }
}

void TMainForm::ShowReport(TSectionKind AKind)
{
    if (!FSections[AKind]) {
        FSections[AKind] = CreateReportSection(AKind);
        if (!FSections[AKind]) {
            ShowSection(FActiveSection);
            return;
        }
        FSections[AKind]->hide();
    }
    ShowSection(FSections[AKind]);
}

void TMainForm::EnableProjectCommands(bool AEnabled)
{
    for (QAction *Action :
         {CodeLineReportAction, ChangePathAction, CheckModificationsAction, NewProjectAction, OpenProjectAction,
          EditProjectInfoAction, PieChartAction, VersionCompareReportAction, VersionCommentsAction,
          VersionChangeLineChartAction, VersionIncrementalReportAction, CountItAction})
        Action->setEnabled(AEnabled);
    if (AEnabled)
        UpdateImportHistoryAction();
    else
        ImportHistoryAction->setEnabled(false);
}

void TMainForm::UpdateImportHistoryAction()
{
    const QString Path = QMKManager().Project().Path();
    bool InRepository = false;
    QString Why;
    // The project's commands are off while there is no project or a count runs.
    if (!Path.isEmpty() && CodeLineReportAction->isEnabled()) {
        try {
            const TGitHistory Probe(Path);
            InRepository = true;
        } catch (const EQMKError &E) {
            // Greyed out for a reason of the project's own: the tip says which.
            qCWarning(LogUi).noquote() << "Opening the project's folder as a Git repository failed:" << E.Message();
            Why = QStringLiteral("Not available: the project's folder is not in a Git repository.");
        }
    }
    ImportHistoryAction->setEnabled(InRepository);
    ImportHistoryAction->setToolTip(Why);
    if (TRibbonButton *Button = ButtonOf(ImportHistoryAction))
        Button->SetScreenTip(Button->ScreenTipHeader(), Why);
}

void TMainForm::ImportHistoryActionExecute()
{
    if (FCounting)
        return;
    THistoryImportOptions Options;
    {
        THistoryImportForm Form(this);
        Form.InitialInstance();
        if (Form.exec() != QDialog::Accepted)
            return;
        Options = Form.Options();
    }
    FCounting = true;
    const auto Imported = qScopeGuard([this] { FCounting = false; });
    QString Error;
    THistoryImportResult Result;
    {
        TCountingForm Counting(this);
        Counting.InitialInstance();
        Counting.SetHistoryImport(Options);
        Counting.exec();
        Error = Counting.Error();
        Result = Counting.ImportResult();
    }
    EnableProjectCommands(true);
    // The versions stored so far stay, also after an error.
    if (FActiveSection && FActiveSection != FSections[skFirstProject])
        FActiveSection->OpenSection();
    else
        CodeLineReportAction->trigger();
    if (Error.isEmpty())
        ShowInfoDialog(ImportSummary(Result));
    else
        ShowInfoDialog(QStringLiteral("The import stopped: %1").arg(Error));
    // The newest version may now be the one the work tree holds.
    CheckIfChangeLater();
}

void TMainForm::CountIt()
{
    // A check that ends while a count is under way must not start a second one inside it.
    if (FCounting)
        return;
    FCounting = true;
    const auto Counted = qScopeGuard([this] { FCounting = false; });
    QString Error;
    QString Note;
    {
        TCountingForm Counting(this);
        Counting.InitialInstance();
        Counting.exec();
        Error = Counting.Error();
        Note = Counting.Summary().Note();
    }
    if (Error.isEmpty()) {
        // The dialog names the version this count stored. Another program may have stored
        // versions while the count ran: the name it proposes follows theirs.
        const TProjectVersion *Newest = QMKManager().LastVersion();
        const QString CountedID = Newest ? Newest->ID() : QString();
        LookForChangesElsewhere();
        TCountCompleteForm Complete(this);
        Complete.InitialInstance(CountedID, Note);
        Complete.exec();
    } else {
        ShowInfoDialog(QStringLiteral("The counting failed and nothing has been stored: %1").arg(Error));
    }
    EnableProjectCommands(true);
    if (FActiveSection && FActiveSection == FSections[skCodeLineReport])
        FActiveSection->OpenSection();
    else
        CodeLineReportAction->trigger();
    if (Error.isEmpty())
        HideHint();
    if (FChangedElsewhere || FLookWanted)
        PostReload();
}

void TMainForm::CommandEdge(TCommandEdge AEdge)
{
    if (AEdge == TCommandEdge::ceStart) {
        if (!FCounting)
            LookForChangesElsewhere();
    } else if (FChangedElsewhere || FLookWanted || FFaultToTell) {
        PostReload();
    }
}

void TMainForm::LookForChangesElsewhere()
{
    if (!QMKManagerOrNull())
        return;
    const QString ProjectID = QMKManager().Project().ID();
    try {
        if (QMKManager().ReloadIfChangedElsewhere()) {
            FChangedElsewhere = true;
            if (QMKManager().Project().ID() != ProjectID)
                FProjectChangedElsewhere = true;
        }
        FFault.clear();
        FFaultToTell = false;
    } catch (...) {
        // Nothing has changed. The user hears of it even when only reading: what is shown is
        // what the program read before.
        const QString Fault = CurrentErrorMessage();
        if (Fault != FFault) {
            FFault = Fault;
            FFaultToTell = true;
        }
    }
}

void TMainForm::PostReload()
{
    if (!std::exchange(FReloadPosted, true))
        QMetaObject::invokeMethod(this, &TMainForm::ReloadAtSafePoint, Qt::QueuedConnection);
}

// From the event loop: inside a modal dialog's loop a command is still running.
void TMainForm::ReloadAtSafePoint()
{
    FReloadPosted = false;
    if (CommandRunning() || FCounting) {
        FLookWanted = true;
        return;
    }
    FLookWanted = false;
    // The start of the command looks for the changes; the command shows them.
    RunCommand([this] { ShowChangesMadeElsewhere(); });
}

void TMainForm::ShowChangesMadeElsewhere()
{
    if (std::exchange(FFaultToTell, false) && FShown)
        ShowInfoDialog(FFault);
    if (!std::exchange(FChangedElsewhere, false) || !FShown)
        return;
    const bool ProjectChanged = std::exchange(FProjectChangedElsewhere, false);
    RefreshTitle();
    // The window's project deleted elsewhere, and no other left.
    if (QMKManager().Project().ID().isEmpty()) {
        HideHint();
        ShowFirstRunSection();
        return;
    }
    if (!FActiveSection || FActiveSection == FSections[skFirstProject]) {
        EnableProjectCommands(true);
        CodeLineReportAction->trigger();
    } else {
        FActiveSection->ReloadSection();
    }
    // The hint may be about another project, or about files that a version stored elsewhere has
    // counted since.
    if (ProjectChanged || HintVisible())
        CheckIfChangeLater();
}

void TMainForm::CurrentVersionChanged()
{
    CheckIfChangeLater();
}

void TMainForm::StartCheck(const std::function<void(bool, const QString &)> &AEnding)
{
    auto *Check = new TCheckModificationThread(QMKManager());
    FChecks << Check;
    connect(Check, &TCheckModificationThread::Completed, this, [this, AEnding](bool AModified, const QString &AError) {
        RunCommand([&] { AEnding(AModified, AError); });
        Q_EMIT ModificationCheckDone();
    });
    connect(Check, &TCheckModificationThread::Completed, Check, &QObject::deleteLater);
    Check->Start();
}

// The user asked: a check that failed says so, rather than that nothing changed.
void TMainForm::CheckShowNoChangeOrDo()
{
    StartCheck([this](bool AModified, const QString &AError) {
        if (!AError.isEmpty())
            ShowInfoDialog(QStringLiteral("The current project could not be checked for changes: %1").arg(AError));
        else if (AModified)
            CountIt();
        else
            ShowInfoDialog(QStringLiteral("The current project has no changes."));
    });
}

// The checks below run unasked; one that fails stays quiet and offers nothing, as if nothing had
// changed. The next count command tells what is wrong.
void TMainForm::CheckIfChangeConfirmDoOrNot()
{
    StartCheck([this](bool AModified, const QString &AError) {
        HideHint();
        WarnCheckFailed(AError);
        if (!AModified)
            return;
        bool Recount = false;
        {
            FAskingRecount = true;
            const auto Asked = qScopeGuard([this] { FAskingRecount = false; });
            Recount = ShowConfirmDialog(QStringLiteral("The current project has been modified, please click the "
                                                       "[Re-count It] button to re-count it."),
                                        QStringLiteral("&Re-count It"), QStringLiteral("&Later"));
        }
        if (Recount)
            CountIt();
        else
            ShowHint();
    });
}

void TMainForm::CheckIfChangeLater()
{
    StartCheck([this](bool AModified, const QString &AError) {
        HideHint();
        WarnCheckFailed(AError);
        if (AModified)
            ShowHint();
    });
}

void TMainForm::ShowHint()
{
    FStatusPanel->show();
    FStatusText->setText(QStringLiteral("The current project has been modified, please click here to re-count it."));
    statusBar()->setCursor(Qt::PointingHandCursor);
}

void TMainForm::CentreRecountQuestion()
{
    const QPoint Centre = mapToGlobal(rect().center());
    for (QDialog *Dialog : findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
        if (Dialog->isVisible() && Dialog->isModal())
            Dialog->move(Centre - Dialog->frameGeometry().center() + Dialog->pos());
}

void TMainForm::HideHint()
{
    FStatusPanel->hide();
    statusBar()->unsetCursor();
}

bool TMainForm::HintVisible() const
{
    return !FStatusPanel->isHidden();
}

QString TMainForm::HintText() const
{
    return FStatusText->text();
}

void TMainForm::NewProjectActionExecute()
{
    if (!AddNewProject(this))
        return;
    CountIt();
    if (FActiveSection)
        FActiveSection->OpenSection();
    RefreshTitle();
}

void TMainForm::OpenProjectActionExecute()
{
    int Result;
    {
        TProjectForm Form(this);
        Form.InitialInstance();
        Result = Form.exec();
    }
    if (Result == QDialog::Accepted) {
        CountIt();
        if (FActiveSection)
            FActiveSection->OpenSection();
    } else if (Result == mrYes) {
        CheckIfChangeConfirmDoOrNot();
        if (FActiveSection)
            FActiveSection->OpenSection();
    }
    RefreshTitle();
}

void TMainForm::EditProjectInfoActionExecute()
{
    TProject Project;
    Project.Clone(QMKManager().Project());
    if (!EditProject(Project, this))
        return;
    const bool RulesChanged = Project.UseIgnoreFiles() != QMKManager().Project().UseIgnoreFiles()
        || Project.Excludes() != QMKManager().Project().Excludes();
    QMKManager().SaveProject(Project);
    RefreshTitle();
    // Other rules may count other files: the hint says so.
    if (RulesChanged)
        CheckIfChangeLater();
}

void TMainForm::ChangePathActionExecute()
{
    TChangePathForm Form(this);
    Form.InitialInstance();
    if (Form.exec() != QDialog::Accepted)
        return;
    QMKManager().ChangeProjectPath(Form.NewPath());
    UpdateImportHistoryAction();
    CheckIfChangeConfirmDoOrNot();
}

// Backups are copies of the file: with a server store the user is told where to turn instead of
// being asked for a file.
bool TMainForm::RefusedOnServer(const char *AWhat)
{
    QString Refusal = ServerStoreRefusal(AWhat);
    if (Refusal.isEmpty())
        return false;
    Refusal[0] = Refusal[0].toUpper();
    ShowInfoDialog(Refusal + u'.');
    return true;
}

void TMainForm::BackupDBActionExecute()
{
    if (RefusedOnServer(CBackUp))
        return;
    const QString FileName = SelectSaveFileName(CBackupFilter, QStringLiteral("bak"), DefaultBackupFileName());
    if (FileName.isEmpty())
        return;
    ShowInfoDialog(QString::fromUtf8(BackupDatabase(FileName) ? CBackupSucceeded : CBackupFailed));
}

void TMainForm::RestoreDBActionExecute()
{
    if (RefusedOnServer(CRestore))
        return;
    const QString FileName = SelectOpenFileName(CBackupFilter, QStringLiteral("bak"));
    if (FileName.isEmpty())
        return;
    ShowInfoDialog(QString::fromUtf8(RestoreDatabase(FileName) ? CRestoreSucceeded : CRestoreFailed));
}

void TMainForm::SettingsActionExecute()
{
    TOptionForm Form(this);
    Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
    // Other extensions or TODO markers may count other figures: the hint says so.
    if (Form.exec() == QDialog::Accepted && QMKManager().LastVersion())
        CheckIfChangeLater();
}

// The help page is installed beside the program.
void TMainForm::HelpActionExecute()
{
    OpenLinkOrTell(GetProgramFolder() + CHelpPage);
}

void TMainForm::AboutActionExecute()
{
    TAboutForm Form(this);
    Form.exec();
}

void TMainForm::RefreshActionExecute()
{
    if (FActiveSection)
        FActiveSection->RefreshSection();
}

#include "moc_MainFrm.cpp"
