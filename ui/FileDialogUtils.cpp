#include "FileDialogUtils.h"

#include "FormUtils.h"

#include <QFileDialog>

std::function<QString(const TFileDialogRequest &)> FileDialogHook;

namespace {

QString RunDialog(const TFileDialogRequest &ARequest)
{
    if (FileDialogHook)
        return FileDialogHook(ARequest);
    QFileDialog Dialog(DialogParent());
    Dialog.setAcceptMode(ARequest.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    Dialog.setFileMode(ARequest.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // "Caption(*.ext)|*.ext" names the entry before the bar; Qt reads the pattern from it.
    Dialog.setNameFilter(ARequest.Filter.section(u'|', 0, 0));
    Dialog.setDefaultSuffix(ARequest.DefaultExt);
    if (!ARequest.DefaultName.isEmpty())
        Dialog.selectFile(ARequest.DefaultName);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return QString();
    return Dialog.selectedFiles().constFirst();
}

} // namespace

QString SelectSaveFileName(const QString &AFilter, const QString &ADefaultExt, const QString &ADefaultName)
{
    return RunDialog({true, AFilter, ADefaultExt, ADefaultName});
}

QString SelectOpenFileName(const QString &AFilter, const QString &ADefaultExt)
{
    return RunDialog({false, AFilter, ADefaultExt, QString()});
}
