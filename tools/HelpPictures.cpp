// Renders the pictures of the help page into the folder given as the only argument: the desktop
// program's main window with each of its sections, the ribbon's tabs and the dialogs, over a demo
// project counted in a temporary data folder. Runs on Qt's offscreen platform, so that the build
// needs no display. Run by the build.
#include "AboutFrm.h"
#include "ChangePathFrm.h"
#include "CodeLineReportSectionFrm.h"
#include "ConfirmDialogFrm.h"
#include "CountCompleteFrm.h"
#include "CountThreadClasses.h"
#include "CountingFrm.h"
#include "DatabaseOptionFrm.h"
#include "DateTimeUtils.h"
#include "DialogUtils.h"
#include "ErrorUtils.h"
#include "FileDialogUtils.h"
#include "GridViewClasses.h"
#include "HistoryImportFrm.h"
#include "MainDM.h"
#include "MainFrm.h"
#include "OptionFrm.h"
#include "ProjectEditFrm.h"
#include "ProjectFrm.h"
#include "ProjectVersionEditFrm.h"
#include "QMKApplicationClasses.h"
#include "QMKManagerClasses.h"
#include "RenameFrm.h"
#include "RibbonClasses.h"
#include "SettingsUtils.h"
#include "VersionChangeLineChartSectionFrm.h"
#include "VersionCompareReportSectionFrm.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <git2.h>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

// The main window's size in every picture of it: room for the whole ribbon and a readable report.
const QSize CMainWindowSize(1100, 700);

// Lets timers, queued calls and layouts run for a while; charts lay themselves out from the event loop.
void Settle(int AMilliseconds = 300)
{
    // A nested loop ends once the timer fires, so the call lasts at least AMilliseconds. Meanwhile
    // other pending work runs too: slots, timers and paints of windows that are open. Callers must
    // therefore be ready for their own timers to fire inside this call.
    QEventLoop Loop;
    QTimer::singleShot(AMilliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
}

// Runs AStart and waits until the main window's modification check it starts has ended.
void WaitForCheck(TMainForm &AForm, const std::function<void()> &AStart)
{
    // The connection is made before AStart runs, so a check that ends while AStart is still on the
    // stack is seen as well. Loop is also the connection's context object: should AStart throw,
    // the connection goes with Loop and cannot reach the dead locals.
    QEventLoop Loop;
    bool Done = false;
    const auto Connection = QObject::connect(&AForm, &TMainForm::ModificationCheckDone, &Loop, [&] {
        Done = true;
        Loop.quit();
    });
    AStart();
    // When the signal came during AStart, quit() met a loop that was not running and had no
    // effect. Entering exec() now would wait out the whole time limit, so Done decides.
    if (!Done) {
        // The limit is 30 seconds. The timer and the signal both end the loop the same way, and
        // Done alone tells a finished check from a timeout.
        QTimer::singleShot(30000, &Loop, &QEventLoop::quit);
        Loop.exec();
    }
    QObject::disconnect(Connection);
    if (!Done)
        throw EQMKError(QStringLiteral("The main window's check for changes did not end"));
}

// The pictures of one run, as PNG files in one folder.
class THelpPictures
{
public:
    // AFolder must end with a slash, because Save puts the picture's name right behind it; main
    // adds the slash.
    explicit THelpPictures(const QString &AFolder) : FFolder(AFolder) {}

    // AArea empty: the whole widget.
    void Save(QWidget *AWidget, const QString &AName, const QRect &AArea = QRect())
    {
        // The wait comes before the grab so that a widget shown or changed just now has its layout
        // and charts done. It also means that events are handled inside Save.
        Settle();
        // A default QRect has width and height 0, so it cannot be passed on as "everything";
        // grab() without an argument takes the whole widget.
        const QPixmap Picture = AArea.isNull() ? AWidget->grab() : AWidget->grab(AArea);
        const QString FileName = FFolder + AName + QStringLiteral(".png");
        // A widget without a size gives a null picture, and save() returns false when the file
        // cannot be written. Both end the run through the exception, so a picture is not silently
        // left out.
        if (Picture.isNull() || !Picture.save(FileName, "PNG"))
            throw EQMKError(QStringLiteral("Cannot write \"%1\"").arg(FileName));
    }

    // A dialog as it opens; closed again with Cancel.
    void SaveDialog(QDialog &ADialog, const QString &AName)
    {
        // show() returns at once, whereas exec() would hold the call here until somebody closed
        // the dialog. The event loop inside Save then does the painting.
        ADialog.show();
        Save(&ADialog, AName);
        ADialog.reject();
    }

private:
    QString FFolder;
};

// The counting window at a point in the middle of a count: it starts no count of its own, and is
// told of the files as a count would tell it.
class TCountingPicture : public TCountingForm
{
public:
    using TCountingForm::TCountingForm;

protected:
    // Naming QDialog's handler passes over TCountingForm's, so whatever that one does on showing
    // does not happen. The caller has to supply the progress, and start the update timer, by
    // itself.
    void showEvent(QShowEvent *AEvent) override { QDialog::showEvent(AEvent); }
};

// Replaces the file if it exists, which is how a demo file moves on to its next version. The
// folder is made first because QFile does not create folders; if that fails, open() fails and
// raises the error. An empty text is fine, since write() then returns 0 and not a negative number.
void WriteFile(const QString &AFileName, const QString &AText)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile File(AFileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(AText.toUtf8()) < 0)
        throw EQMKError(QStringLiteral("Cannot write \"%1\"").arg(AFileName));
}

void WriteFiles(const QString &ARoot, const QList<QPair<QString, QString>> &AFiles)
{
    // Names are relative to ARoot and may contain folders, as in "station/server.py". Files that
    // are not listed stay as they are, so a later call needs to name just what changes.
    for (const auto &[Name, Text] : AFiles)
        WriteFile(ARoot + u'/' + Name, Text);
}

// An empty repository: the project is in a Git work tree, and Import History is on.
void MakeGitWorkTree(const QString &AFolder)
{
    // libgit2 counts its init calls, and each needs a matching shutdown. The repository is freed
    // before the shutdown, and the result is looked at after both, so that the exception cannot
    // skip the clean-up. After a failure Repository is still null, which git_repository_free
    // accepts.
    git_libgit2_init();
    git_repository *Repository = nullptr;
    // The last argument 0 asks for a repository with a work tree, not a bare one. A missing folder
    // is created, so this may run before the project's first file is written.
    const int Code = git_repository_init(&Repository, QFile::encodeName(AFolder).constData(), 0);
    git_repository_free(Repository);
    git_libgit2_shutdown();
    if (Code != 0)
        throw EQMKError(QStringLiteral("Cannot make a Git repository in \"%1\"").arg(AFolder));
}

// Counts the current project as a new version and dates it ADaysAgo days back, so that the
// reports spread the versions over some weeks.
void CountVersion(const QString &AName, const QString &AComment, int ADaysAgo)
{
    // Counts whatever project the manager has open at this moment. The lines below rely on the new
    // version being the manager's last one as soon as Execute returns.
    TCountThread Run(QMKManager(), nullptr);
    Run.SetVersionInfo(AName, AComment);
    Run.Execute();
    // With 0 the version keeps the time at which it was really counted.
    if (ADaysAgo == 0)
        return;
    // Three hours are taken off besides the days: with ADaysAgo 19 and a run at 14:00, the version
    // is dated 19 days back at 11:00.
    const TDateTime Time = DateTimeFromQDateTime(QDateTime::currentDateTime().addDays(-ADaysAgo).addSecs(-3 * 3600));
    const TProjectVersion *Version = QMKManager().LastVersion();
    // The time is changed straight in the database, in two places that must agree: the version's
    // own count time and the project's last count time. The two columns go through different
    // conversion functions, so the calls are not interchangeable.
    QMKManager().DataModule().ExecQuery(QStringLiteral("Update ProjectVersion Set CountTime = ? Where ID = ?"),
                                        {CountTimeToSQL(Time), Version->ID()});
    QMKManager().DataModule().ExecQuery(QStringLiteral("Update Project Set LastCountTime = ? Where ID = ?"),
                                        {DateTimeToSQL(Time), Version->ProjectID()});
    // The updates went past the objects in memory, which still hold the time of the real count.
    // Opening the project again loads the new dates. Version is not used after this line, as it
    // may point to an object that the reload replaces.
    QMKManager().OpenProjectByID(QMKManager().Project().ID());
}

// Written for v1.0 and not touched afterwards, so this file is the same in all four versions of
// the Weather Station project.
const QString CServerV1 = QStringLiteral(
    R"demo(""" The web server of the weather station: serves the dashboard and the readings. """
import json
from http.server import BaseHTTPRequestHandler, HTTPServer

from sensors import read_all


class StationHandler(BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/readings":
            body = json.dumps(read_all()).encode()  # the latest value of every sensor
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_error(404)


def main():
    # TODO: read the port from the settings file
    HTTPServer(("", 8080), StationHandler).serve_forever()


if __name__ == "__main__":
    main()
)demo");

// The first text of station/sensors.py, counted in v1.0; CSensorsV2 takes its place before v1.1.
const QString CSensorsV1 = QStringLiteral(R"demo(""" Reading the sensors of the station. """
import random


def read_temperature():
    # The test board has no sensor yet: a plausible value.
    return round(random.uniform(12.0, 24.0), 1)


def read_humidity():
    return random.randint(40, 90)


def read_all():
    return {
        "temperature": read_temperature(),
        "humidity": read_humidity(),
    }
)demo");

// Repeats CSensorsV1 and adds a constant, a function and one entry in read_all. Keep the shared
// lines identical in both texts when editing, or the comparison of versions shows changes that
// were not meant.
const QString CSensorsV2 = QStringLiteral(R"demo(""" Reading the sensors of the station. """
import random

GAUGE_RADIUS_M = 0.07  # the cups' distance from the axis


def read_temperature():
    # The test board has no sensor yet: a plausible value.
    return round(random.uniform(12.0, 24.0), 1)


def read_humidity():
    return random.randint(40, 90)


def read_wind_speed(turns_per_second):
    """ Wind speed in m/s from the turns of the cup anemometer. """
    # TODO: calibrate against the airport's readings
    return round(2 * 3.14159 * GAUGE_RADIUS_M * turns_per_second * 3.0, 1)


def read_all():
    return {
        "temperature": read_temperature(),
        "humidity": read_humidity(),
        "wind": read_wind_speed(random.uniform(0.5, 6.0)),
    }
)demo");

// Present in v1.0 to v1.2 and deleted before v2.0, so the demo history also has a file that
// disappears.
const QString CExportCsv = QStringLiteral(R"demo(""" Writes the day's readings to a CSV file. """
import csv


def export(readings, file_name):
    with open(file_name, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["time", "temperature", "humidity"])
        for r in readings:
            writer.writerow([r["time"], r["temperature"], r["humidity"]])
)demo");

const QString CSummary = QStringLiteral(R"demo(""" The day's minimum, maximum and mean of every reading. """


def summarize(readings):
    summary = {}
    for key in ("temperature", "humidity", "wind"):
        values = [r[key] for r in readings if key in r]
        if not values:
            continue  # a sensor that sent nothing today
        summary[key] = {
            "min": min(values),
            "max": max(values),
            "mean": sum(values) / len(values),
        }
    return summary
)demo");

// The delimiter "demo" is needed here: the SQL text contains a closing parenthesis followed by a
// quote, which would end a raw string without a delimiter.
const QString CStorage = QStringLiteral(R"demo(""" Keeps the readings in a SQLite database instead of CSV files. """
import sqlite3
import time

SCHEMA = """
create table if not exists reading (
    time real not null,
    name text not null,
    value real not null
)
"""


class Storage:
    def __init__(self, file_name="station.db"):
        self.db = sqlite3.connect(file_name)
        self.db.execute(SCHEMA)

    def add(self, readings):
        now = time.time()
        self.db.executemany("insert into reading values (?, ?, ?)",
                            [(now, name, value) for name, value in readings.items()])
        self.db.commit()

    def since(self, seconds):
        # One row a reading; the summary groups them again.
        cursor = self.db.execute("select time, name, value from reading where time >= ?",
                                 (time.time() - seconds,))
        return cursor.fetchall()
)demo");

// Used twice: as the page of v1.0, and as tests/fixtures/page.html, which the project's pattern
// keeps out of the count.
const QString CIndexV1 = QStringLiteral(R"demo(<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>Weather Station</title>
  <link rel="stylesheet" href="style.css">
</head>
<body>
  <!-- The latest readings, filled in by the page's script -->
  <h1>Weather Station</h1>
  <table id="readings">
    <tr><th>Temperature</th><td id="temperature">-</td></tr>
    <tr><th>Humidity</th><td id="humidity">-</td></tr>
  </table>
</body>
</html>
)demo");

// CIndexV1 with a script, a wind row, a canvas and a link added, and nothing removed.
const QString CIndexV2 = QStringLiteral(R"demo(<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>Weather Station</title>
  <link rel="stylesheet" href="style.css">
  <script src="chart.js" defer></script>
</head>
<body>
  <!-- The latest readings, filled in by the page's script -->
  <h1>Weather Station</h1>
  <table id="readings">
    <tr><th>Temperature</th><td id="temperature">-</td></tr>
    <tr><th>Humidity</th><td id="humidity">-</td></tr>
    <tr><th>Wind</th><td id="wind">-</td></tr>
  </table>
  <canvas id="chart" width="600" height="240"></canvas>
  <p><a href="summary.html">Today's summary</a></p>
</body>
</html>
)demo");

// Serves both projects: as the start page of Company Website and as web/summary.html from v1.2 on.
// A change here alters the figures of both.
const QString CSummaryPage = QStringLiteral(R"demo(<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>Today's Summary</title>
  <link rel="stylesheet" href="style.css">
</head>
<body>
  <h1>Today's Summary</h1>
  <!-- One row a sensor: minimum, maximum and mean -->
  <table id="summary"></table>
  <p><a href="index.html">Back to the readings</a></p>
</body>
</html>
)demo");

const QString CStyleV1 = QStringLiteral(R"demo(/* The dashboard's look */
body {
  font-family: sans-serif;
  margin: 2em;
}

#readings th {
  text-align: left;
  padding-right: 1em;
}
)demo");

// The stylesheet of Weather Station from v1.2 on, where it replaces CStyleV1, and also the one of
// Company Website.
const QString CStyleV2 = QStringLiteral(R"demo(/* The dashboard's look */
body {
  font-family: sans-serif;
  margin: 2em;
  color: #223;
}

#readings th,
#summary th {
  text-align: left;
  padding-right: 1em;
}

/* The chart stretches with the window */
#chart {
  width: 100%;
  max-width: 600px;
}
)demo");

// Goes into three files: js/menu.js of Company Website, web/chart.js from v1.1 on, and
// build/bundle.js, which .gitignore leaves out.
const QString CChart = QStringLiteral(
    R"demo(// Draws the last hour of readings on the page's canvas and asks for new ones every minute.
const REFRESH_MS = 60 * 1000;

async function loadReadings() {
  const response = await fetch("/readings");
  return response.json();
}

function drawChart(canvas, values) {
  const ctx = canvas.getContext("2d");
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.beginPath();
  values.forEach((v, i) => {
    const x = (i / (values.length - 1)) * canvas.width;
    const y = canvas.height - v * 4; // 4 pixels a degree
    if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
  });
  ctx.stroke();
}

// TODO: keep more than one hour
const history = [];

async function refresh() {
  const readings = await loadReadings();
  for (const name of ["temperature", "humidity", "wind"]) {
    document.getElementById(name).textContent = readings[name];
  }
  history.push(readings.temperature);
  if (history.length > 60) history.shift();
  drawChart(document.getElementById("chart"), history);
}

refresh();
setInterval(refresh, REFRESH_MS);
)demo");

// Two projects: "Company Website" with one version, and the open one, "Weather Station", with
// four versions over some weeks, a .gitignore file and a pattern of its own.
QString MakeDemoProjects(const QString &AFolder)
{
    // This project is made first on purpose. CountVersion works on the open project, and Weather
    // Station has to be the one left open when the pictures are taken.
    const QString Website = AFolder + QStringLiteral("/company-website");
    WriteFiles(Website,
               {{QStringLiteral("index.html"), CSummaryPage},
                {QStringLiteral("css/site.css"), CStyleV2},
                {QStringLiteral("js/menu.js"), CChart}});
    QMKManager().NewProject(QStringLiteral("Company Website"), Website, QStringLiteral("The public pages"));
    CountVersion(QStringLiteral("1.0"), QStringLiteral("The pages as they went online"), 80);

    const QString Root = AFolder + QStringLiteral("/weather-station");
    MakeGitWorkTree(Root);
    WriteFiles(Root,
               {{QStringLiteral(".gitignore"), QStringLiteral("__pycache__/\nbuild/\n")},
                {QStringLiteral("station/server.py"), CServerV1},
                {QStringLiteral("station/sensors.py"), CSensorsV1},
                {QStringLiteral("station/export_csv.py"), CExportCsv},
                {QStringLiteral("web/index.html"), CIndexV1},
                {QStringLiteral("web/style.css"), CStyleV1},
                // Left out: ignored by Git, and excluded by the project's own pattern.
                {QStringLiteral("build/bundle.js"), CChart},
                {QStringLiteral("tests/fixtures/page.html"), CIndexV1}});
    QMKManager().NewProject(QStringLiteral("Weather Station"), Root,
                            QStringLiteral("Readings of the garden station and their web page"), true,
                            {QStringLiteral("tests/fixtures/")});
    // The days must fall from call to call, here 63, 41, 19 and 0, so that the dates rise in the
    // order in which the versions are counted. The files on disk have to be in their state for a
    // version before its call.
    CountVersion(QStringLiteral("v1.0"), QStringLiteral("First readings: temperature and humidity"), 63);
    WriteFiles(Root,
               {{QStringLiteral("station/sensors.py"), CSensorsV2},
                {QStringLiteral("web/index.html"), CIndexV2},
                {QStringLiteral("web/chart.js"), CChart}});
    CountVersion(QStringLiteral("v1.1"), QStringLiteral("Wind gauge, and a chart of the last hour"), 41);
    WriteFiles(Root,
               {{QStringLiteral("station/summary.py"), CSummary},
                {QStringLiteral("web/summary.html"), CSummaryPage},
                {QStringLiteral("web/style.css"), CStyleV2}});
    CountVersion(QStringLiteral("v1.2"), QStringLiteral("Daily summary page"), 19);
    // WriteFiles adds and replaces but does not remove, so the file that v2.0 no longer has is
    // deleted by hand.
    QFile::remove(Root + QStringLiteral("/station/export_csv.py"));
    WriteFiles(Root, {{QStringLiteral("station/storage.py"), CStorage}});
    // From here the files stay as this version counted them until RenderModificationHint adds one.
    // A change made in between would bring up the question about counting again too early.
    CountVersion(QStringLiteral("v2.0"), QStringLiteral("Readings kept in SQLite; the CSV export is gone"), 0);
    return Root;
}

// The main window at the first start, before any project exists.
void RenderFirstStart(THelpPictures &APictures)
{
    // Must run before the first project is created. The window is gone at the end of the function,
    // and main makes a new one that starts with the demo projects.
    TMainForm Form;
    Form.resize(CMainWindowSize);
    // The window is shown inside the callback because showing it starts the check; shown earlier,
    // the signal could be missed.
    WaitForCheck(Form, [&] { Form.show(); });
    APictures.Save(&Form, QStringLiteral("main-first-start"));
}

void RenderSections(THelpPictures &APictures, TMainForm &AForm)
{
    // Pairs the action that opens a section with the name of its picture, without folder and
    // extension.
    const struct
    {
        QAction *Action;
        const char *Name;
    } Sections[] = {
        {AForm.CodeLineReportAction, "main-code-line-report"},
        {AForm.PieChartAction, "main-pie-chart"},
        {AForm.VersionCompareReportAction, "main-version-comparison"},
        {AForm.VersionCommentsAction, "main-version-comments"},
        {AForm.VersionChangeLineChartAction, "main-version-line-chart"},
        {AForm.VersionIncrementalReportAction, "main-version-incremental"},
    };
    for (const auto &S : Sections) {
        // The code below takes the section for granted: trigger() must have made it the active one
        // before it returns, because the casts are used without a test for null.
        S.Action->trigger();
        // The files' names readable: their column takes a larger share of the grid's width.
        if (S.Action == AForm.CodeLineReportAction)
            qobject_cast<TCodeLineReportSectionForm *>(AForm.ActiveSection())->SourceFileTable->SetColumnWidth(0, 150);
        if (S.Action == AForm.VersionCompareReportAction)
            qobject_cast<TVersionCompareReportSectionForm *>(AForm.ActiveSection())
                ->CompareTable->SetColumnWidth(0, 150);
        if (S.Action == AForm.VersionChangeLineChartAction) {
            // Nominal lines only at first: the source, comment and blank lines beside them.
            auto *Chart = qobject_cast<TVersionChangeLineChartSectionForm *>(
                AForm.Section(TMainForm::skVersionChangeLineChart));
            // The numbers are rows of the list, so they depend on its order. Row 0 is left as it
            // is, and so is row 3.
            for (int Kind : {1, 2, 4})
                Chart->cbbChartType->item(Kind)->setCheckState(Qt::Checked);
        }
        APictures.Save(&AForm, QString::fromLatin1(S.Name));
    }

    // From here the ribbon alone is grabbed, not the window. Tabs are chosen by position: 0 gives
    // the picture "ribbon-project" and 1 gives "ribbon-start".
    AForm.Ribbon()->setCurrentIndex(0);
    APictures.Save(AForm.Ribbon(), QStringLiteral("ribbon-project"));
    AForm.Ribbon()->setCurrentIndex(1);
    APictures.Save(AForm.Ribbon(), QStringLiteral("ribbon-start"));

    // The grid's pop-up menu with the exports.
    AForm.CodeLineReportAction->trigger();
    auto *Report = qobject_cast<TCodeLineReportSectionForm *>(AForm.Section(TMainForm::skCodeLineReport));
    // popup() returns at once, while exec() would wait for a choice, and the menu could not be
    // grabbed from here. Its position is given in screen coordinates, hence mapToGlobal.
    Report->MainPopupMenu->popup(AForm.mapToGlobal(QPoint(500, 300)));
    APictures.Save(Report->MainPopupMenu, QStringLiteral("menu-export"));
    // Closed by hand, as nobody picks an entry and an open menu would stay around during the next
    // pictures.
    Report->MainPopupMenu->close();
}

void RenderProjectDialogs(THelpPictures &APictures, TMainForm &AForm, const QString &ARoot)
{
    {
        // Declared before the form, here and in the blocks like it, so that it is destroyed after
        // the form that was given it.
        TProject Project;
        Project.SetUseIgnoreFiles(true);
        TProjectEditForm Form(&AForm);
        Form.InitialInstance(Project);
        APictures.SaveDialog(Form, QStringLiteral("dialog-new-project"));
    }
    {
        TProject Project;
        // The dialog gets a copy, so nothing done in it reaches the project that the manager has
        // open.
        Project.Clone(QMKManager().Project());
        TProjectEditForm Form(&AForm);
        Form.InitialInstance(Project);
        APictures.SaveDialog(Form, QStringLiteral("dialog-edit-project"));
    }
    {
        TProjectForm Form(&AForm);
        Form.InitialInstance();
        APictures.SaveDialog(Form, QStringLiteral("dialog-project-explorer"));
    }
    {
        TChangePathForm Form(&AForm);
        Form.InitialInstance();
        // The new path is made up, for example ".../weather-station-2", and no such folder is
        // created. It is there to fill the field; SaveDialog then cancels.
        Form.edtNewPath->setText(ARoot + QStringLiteral("-2"));
        APictures.SaveDialog(Form, QStringLiteral("dialog-change-directory"));
    }
    {
        THistoryImportForm Form(&AForm);
        Form.InitialInstance();
        APictures.SaveDialog(Form, QStringLiteral("dialog-import-history"));
    }
}

void RenderOtherDialogs(THelpPictures &APictures, TMainForm &AForm, const QString &ARoot)
{
    {
        TOptionForm Form(&AForm);
        Form.InitialInstance(QStringLiteral("CommonOptionFrame"));
        APictures.SaveDialog(Form, QStringLiteral("dialog-settings"));
    }
    {
        TOptionForm Form(&AForm);
        Form.InitialInstance(QStringLiteral("DatabaseOptionFrame"));
        // The page exists as the active frame once InitialInstance has been given its name, so the
        // order of these two lines matters.
        auto *Page = qobject_cast<TDatabaseOptionFrame *>(Form.ActiveFrame());
        // Sample values for the picture, on a host name reserved for examples. They go into the
        // edit fields, and the dialog ends with Cancel.
        Page->edtAddress->setText(QStringLiteral("postgresql://quillmark@db.example.com/counts"));
        Page->edtPassword->setText(QStringLiteral("rain-gauge"));
        APictures.SaveDialog(Form, QStringLiteral("dialog-settings-database"));
    }
    {
        // SaveDialog does not fit here, because the progress has to be reported between showing
        // the window and grabbing it. The calls follow the order of a count: first the 9 of the
        // initialization, then file 4 with its name.
        TCountingPicture Form(&AForm);
        Form.InitialInstance();
        Form.show();
        Form.InitializingEnd(9);
        Form.Counting(4, ARoot + QStringLiteral("/station/sensors.py"));
        // Save runs the event loop for 300 milliseconds, in which this timer can tick and bring
        // the window up to date. It is stopped again before the window is hidden.
        Form.UpdateTimer->start();
        APictures.Save(&Form, QStringLiteral("window-counting"));
        Form.UpdateTimer->stop();
        Form.hide();
    }
    {
        // Closing the dialog would store the name it proposes: it is only hidden.
        TCountCompleteForm Form(&AForm);
        Form.InitialInstance(QMKManager().LastVersion()->ID());
        Form.memComment->setPlainText(QStringLiteral("Rain gauge"));
        Form.show();
        APictures.Save(&Form, QStringLiteral("dialog-count-complete"));
        Form.hide();
    }
    {
        TRenameForm Form(&AForm);
        Form.InitialInstance(QMKManager().LastVersion()->Name());
        APictures.SaveDialog(Form, QStringLiteral("dialog-rename-version"));
    }
    {
        // A copy again, so that the dialog does not work on the manager's own last version.
        TProjectVersion Version;
        Version.Clone(*QMKManager().LastVersion());
        TProjectVersionEditForm Form(&AForm);
        Form.InitialInstance(Version);
        APictures.SaveDialog(Form, QStringLiteral("dialog-edit-version"));
    }
    {
        TAboutForm Form(&AForm);
        APictures.SaveDialog(Form, QStringLiteral("dialog-about"));
    }
}

// A file changes; the check asks whether to count again, "Later" is chosen, and the status bar
// shows the hint.
void RenderModificationHint(THelpPictures &APictures, TMainForm &AForm, const QString &ARoot)
{
    // The last version does not have this file, so the check must find a difference. This leaves
    // the project changed, which is why main calls this function after the other pictures are
    // made.
    WriteFile(ARoot + QStringLiteral("/station/rain.py"),
              QStringLiteral("# The rain gauge: millimetres in the last hour.\nMM_PER_TIP = 0.2\n"));
    // The real box this time, answered here.
    const auto Answer = std::exchange(DialogAnswerHook, nullptr);
    bool Asked = false;
    QString Fault;
    QTimer Watch;
    // The box is modal, so the code that caused it does not go on until it is closed. A timer
    // still fires while the box runs its event loop, and can take the picture and answer from
    // there.
    QObject::connect(&Watch, &QTimer::timeout, &Watch, [&] {
        // qobject_cast gives null both when no modal window is open and when it is of another
        // class; in either case the next tick looks again.
        auto *Confirm = qobject_cast<TConfirmDialogForm *>(QApplication::activeModalWidget());
        if (!Confirm || !Confirm->isVisible())
            return;
        // Stopped before Save, whose own event loop would otherwise let this slot run again while
        // it is still at work.
        Watch.stop();
        Asked = true;
        // Nothing may leave a timer's slot: the box must close whatever happens.
        try {
            APictures.Save(Confirm, QStringLiteral("dialog-recount"));
        } catch (...) {
            Fault = CurrentErrorMessage();
        }
        // Ends the box and with it the wait of the check, also after a failed picture; without it
        // WaitForCheck could not finish.
        Confirm->btnCancel->click();
    });
    Watch.start(10);
    WaitForCheck(AForm, [&] { AForm.CheckIfChangeConfirmDoOrNot(); });
    DialogAnswerHook = Answer;
    // An error noted in the slot is raised here, outside the event loop, where main can catch it.
    if (!Fault.isEmpty())
        throw EQMKError(Fault);
    // Both are required: the question must have come up, and declining it must have left the hint
    // in the status bar. Otherwise the next picture would show an ordinary window.
    if (!Asked || !AForm.HintVisible())
        throw EQMKError(QStringLiteral("The change to the project was not noticed"));
    // A strip over the full width at the lower edge: in a window of 1100 by 700 it starts at 700 -
    // 160 = 540 and ends at the bottom.
    const int Height = 160;
    APictures.Save(&AForm, QStringLiteral("status-hint"), QRect(0, AForm.height() - Height, AForm.width(), Height));
}

// Holds the handler that was in force before SkipPlatformNotes. main must fill it, since
// SkipPlatformNotes calls through it without a test.
QtMessageHandler GDefaultMessageHandler = nullptr;

// The offscreen platform says of each window that it cannot raise it, fade it or give it the
// keyboard; none of that shows in a picture, and the build's output stays readable.
void SkipPlatformNotes(QtMsgType AType, const QMessageLogContext &AContext, const QString &AMessage)
{
    // Just the beginning of the text is compared; messages that start differently go on to the
    // former handler unchanged.
    if (!AMessage.startsWith(u"This plugin does not support"))
        GDefaultMessageHandler(AType, AContext, AMessage);
}

} // namespace

// Returns 0 when the pictures are written and no message came up, 1 after an error or an
// unexpected message, and 2 when the folder argument is missing or there are too many.
int main(int argc, char *argv[])
{
    // Has to be set before the application object is created, because Qt picks its platform plugin
    // while constructing it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GDefaultMessageHandler = qInstallMessageHandler(SkipPlatformNotes);
    TQMKApplication App(argc, argv);
    App.setApplicationName(QStringLiteral("QuillmarkPro"));
    // The list starts with the program's own name, so one argument makes a size of 2.
    if (App.arguments().size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString Folder = QDir(App.arguments()[1]).absolutePath() + u'/';
    // Lives outside the try block, so the folder is removed after the manager and the windows that
    // use files in it are gone.
    QTemporaryDir Temp(QDir::tempPath() + QStringLiteral("/quillmark-help-XXXXXX"));
    // Must come before the manager is made, so that it finds the temporary data folder already in
    // force.
    SetDataFolderOverride(Temp.filePath(QStringLiteral("data")) + u'/');
    // No message may come up while the pictures are made; one that does is a fault.
    QStringList Messages;
    // Answers with false and keeps the text. The run goes on, and the messages collected are
    // judged at the end of main.
    DialogAnswerHook = [&Messages](const TDialogRequest &ARequest) {
        Messages << ARequest.Info;
        return false;
    };
    // An empty name stands for a file dialog in which nothing was chosen.
    FileDialogHook = [&Messages](const TFileDialogRequest &ARequest) {
        Messages << QStringLiteral("file dialog ") + ARequest.Filter;
        return QString();
    };
    // Cleared before the first main window exists, since two of them come and go in this run and
    // neither should start the compaction tool.
    TMainForm::StartCompaction = nullptr;
    try {
        if (!Temp.isValid() || !QDir().mkpath(Folder) || !QDir().mkpath(Temp.filePath(QStringLiteral("data"))))
            throw EQMKError(QStringLiteral("Cannot make the folders"));
        TQMKManager Manager;
        Manager.Counters().AddStandardCounters();
        SetQMKManager(&Manager);
        // Objects are destroyed in reverse order: first the window, then this guard clears the
        // global pointer, then the manager itself goes. The window can thus still reach the
        // manager while it closes, and the pointer does not outlast its object.
        const auto Release = qScopeGuard([] { SetQMKManager(nullptr); });
        THelpPictures Pictures(Folder);
        // The order is fixed: this picture needs an empty database, the next ones need the demo
        // projects, and the last step changes the project's files.
        RenderFirstStart(Pictures);
        const QString Root = MakeDemoProjects(Temp.filePath(QStringLiteral("projects")));
        TMainForm Form;
        Form.resize(CMainWindowSize);
        WaitForCheck(Form, [&] { Form.show(); });
        RenderSections(Pictures, Form);
        RenderProjectDialogs(Pictures, Form, Root);
        RenderOtherDialogs(Pictures, Form, Root);
        RenderModificationHint(Pictures, Form, Root);
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(CurrentErrorMessage()));
        return 1;
    }
    // The pictures are already written at this point; the exit code 1 still reports the run as
    // failed, because a message may have changed what they show.
    if (!Messages.isEmpty()) {
        std::fprintf(stderr, "Unexpected messages: %s\n", qPrintable(Messages.join(QStringLiteral(" | "))));
        return 1;
    }
    return 0;
}
