/*
 * Both public functions pack their arguments into a request for RunDialog, which hands it to
 * FileDialogHook when that is set and otherwise runs a modal QFileDialog; a cancelled dialog gives
 * an empty file name.
 */
#include "FileDialogUtils.h"

#include "FormUtils.h"

#include <QFileDialog>

std::function<TFileDialogChoice(const TFileDialogRequest &)> FileDialogHook;

namespace {

TFileDialogChoice RunDialog(const TFileDialogRequest &ARequest)
{
    if (FileDialogHook)
        return FileDialogHook(ARequest);
    QFileDialog Dialog(DialogParent());
    Dialog.setAcceptMode(ARequest.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    Dialog.setFileMode(ARequest.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // "Caption(*.ext)|*.ext|..." pairs a name with its pattern; Qt reads the pattern from the name.
    const QStringList Parts = ARequest.Filter.split(u'|');
    QStringList Names;
    // The even parts are names, the odd ones patterns: "A(*.x)|*.x|B(*.y)|*.y" gives the names
    // "A(*.x)" and "B(*.y)".
    for (qsizetype I = 0; I < Parts.size(); I += 2)
        Names << Parts[I];
    Dialog.setNameFilters(Names);
    Dialog.setDefaultSuffix(ARequest.DefaultExt);
    // Of several kinds, a name typed without an extension gets the one of the chosen kind.
    if (Names.size() > 1 && !ARequest.DefaultExt.isEmpty())
        QObject::connect(&Dialog, &QFileDialog::filterSelected, &Dialog, [&Dialog](const QString &AName) {
            // For "PNG Images(*.png)" Dot is 11, the text from 13 on is "png)", and cutting at the
            // bracket leaves "png". The cut at a space keeps the first of several patterns.
            const qsizetype Dot = AName.indexOf(QStringLiteral("*."));
            if (Dot >= 0)
                Dialog.setDefaultSuffix(AName.mid(Dot + 2).section(u')', 0, 0).section(u' ', 0, 0));
        });
    if (!ARequest.DefaultName.isEmpty())
        Dialog.selectFile(ARequest.DefaultName);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    // indexOf gives -1 for a filter that is not in Names; the caller then gets entry 0, so the
    // index can be used without a check.
    return {Dialog.selectedFiles().constFirst(), int(qMax(qsizetype(0), Names.indexOf(Dialog.selectedNameFilter())))};
}

} // namespace

QString SelectSaveFileName(const QString &AFilter, const QString &ADefaultExt, const QString &ADefaultName,
                           int *AChosenFilter)
{
    const TFileDialogChoice Choice = RunDialog({true, AFilter, ADefaultExt, ADefaultName});
    if (AChosenFilter)
        *AChosenFilter = Choice.Filter;
    return Choice.FileName;
}

QString SelectOpenFileName(const QString &AFilter, const QString &ADefaultExt)
{
    return RunDialog({false, AFilter, ADefaultExt, QString()}).FileName;
}
