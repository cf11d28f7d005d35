#pragma once

#include <QString>
#include <QWidget>

// A page of the settings dialog. Made with CreateOptionFrame, which runs InitFrame once the
// object is complete.
class TOptionBaseFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TOptionBaseFrame(QWidget *AParent = nullptr);

    const QString &Title() const { return FTitle; }

    // One-time set-up: title, captions, working data.
    virtual void InitFrame() = 0;
    // The page has just been shown.
    virtual void ShowFrame() = 0;
    // Raises an EQMKError when the page's edits cannot be applied. Runs for every modified page
    // before any page applies, so that a refused edit leaves everything as it was.
    virtual void Validate() {}
    // Runs for every modified page once all have passed Validate: asks the user about an edit
    // that is allowed but may well be a mistake. False keeps the dialog open with nothing applied.
    virtual bool Confirm() { return true; }
    // Writes the page's edits to the system; may raise EQMKError.
    virtual void Apply() = 0;
    // Whether Apply must run when the dialog is confirmed.
    virtual bool IsModified() = 0;

protected:
    QString FTitle;
};

template <typename T> T *CreateOptionFrame(QWidget *AParent = nullptr)
{
    auto *Frame = new T(AParent);
    Frame->InitFrame();
    return Frame;
}
