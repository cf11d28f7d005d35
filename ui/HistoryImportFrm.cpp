#include "HistoryImportFrm.h"

#include "DateEditClasses.h"
#include "DialogUtils.h"
#include "FormUtils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

THistoryImportForm::THistoryImportForm(QWidget *AParent) : QDialog(AParent)
{
    setFixedSize(384, 222);
    lblExplain = new QLabel(this);
    lblExplain->setWordWrap(true);
    rbAllCommits = new QRadioButton(this);
    rbTaggedCommits = new QRadioButton(this);
    lblSince = new QLabel(this);
    edtSince = new TDateEdit(this);
    lblSince->setBuddy(edtSince);
    lblSinceHint = new QLabel(this);
    cbRecount = new QCheckBox(this);
    btnOK = new QPushButton(this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *Grid = new QGridLayout(this);
    Grid->setContentsMargins(8, 6, 8, 6);
    Grid->setHorizontalSpacing(6);
    Grid->setVerticalSpacing(4);
    Grid->addWidget(lblExplain, 0, 0, 1, 3);
    Grid->addWidget(rbAllCommits, 1, 0, 1, 3);
    Grid->addWidget(rbTaggedCommits, 2, 0, 1, 3);
    Grid->addWidget(lblSince, 3, 0);
    Grid->addWidget(edtSince, 3, 1);
    Grid->addWidget(lblSinceHint, 3, 2);
    Grid->addWidget(cbRecount, 4, 0, 1, 3);
    Grid->setColumnStretch(2, 1);
    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Grid->addLayout(Buttons, 5, 0, 1, 3);
}

void THistoryImportForm::InitialInstance()
{
    ApplyStandardFont(this);
    setWindowTitle(QStringLiteral("Import History"));
    lblExplain->setText(
        QStringLiteral("Each commit of the project's Git repository that changes the counted files "
                       "or carries a tag becomes a version. Commits imported before are skipped, unless they are "
                       "to be counted again by today's counting rules. "
                       "With tagged commits only, the newest version may be a maintenance release "
                       "rather than HEAD."));
    rbAllCommits->setText(QStringLiteral("&All commits: HEAD and its first-parent ancestors"));
    rbTaggedCommits->setText(QStringLiteral("&Tagged commits only: every tag reachable from HEAD"));
    rbAllCommits->setChecked(true);
    lblSince->setText(QStringLiteral("&Start Date"));
    lblSinceHint->setText(QStringLiteral("empty: from the first commit"));
    edtSince->setFixedWidth(90);
    edtSince->SetKeepsUnreadText(true);
    edtSince->SetDate(QDate());
    cbRecount->setText(QStringLiteral("Count commits imported before &again"));
    btnOK->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
}

void THistoryImportForm::accept()
{
    const QString Since = edtSince->text().trimmed();
    if (!Since.isEmpty() && !TDateEdit::ParseDate(Since).isValid()) {
        ShowInfoDialog(QStringLiteral("The start date \"%1\" is not a date. Type it as year-month-day, such as %2, or "
                                      "leave it empty to import from the first commit.")
                           .arg(Since, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        edtSince->setFocus();
        edtSince->selectAll();
        return;
    }
    QDialog::accept();
}

THistoryImportOptions THistoryImportForm::Options() const
{
    THistoryImportOptions Options;
    Options.TagsOnly = rbTaggedCommits->isChecked();
    Options.Recount = cbRecount->isChecked();
    // The text as it stands, also when the field still has the focus.
    const QDate Since = TDateEdit::ParseDate(edtSince->text());
    if (Since.isValid())
        Options.Since = QDateTime(Since, QTime(0, 0)).toSecsSinceEpoch();
    return Options;
}

#include "moc_HistoryImportFrm.cpp"
