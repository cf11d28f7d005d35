#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class QGroupBox;
class QListWidget;
class QPushButton;
class TOptionBaseFrame;

// The settings dialog: the page titles on the left, the shown page on the right. OK applies
// every modified page; Cancel applies nothing.
class TOptionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionForm(QWidget *AParent = nullptr);
    ~TOptionForm() override;

    // AFrameName: the object name of the page shown first.
    void InitialInstance(const QString &AFrameName);

    int FrameCount() const { return int(FOptionFrameList.size()); }
    TOptionBaseFrame *Frames(int AIndex) const { return FOptionFrameList.at(size_t(AIndex)).get(); }
    TOptionBaseFrame *ActiveFrame() const { return FActiveFrame; }

    QListWidget *lbPages;
    QGroupBox *gbPage;
    QWidget *pnlPage;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    // The pages of the dialog, in display order.
    virtual void CreateFrames();
    void AddFrame(TOptionBaseFrame *AFrame);
    void showEvent(QShowEvent *AEvent) override;
    // Ignored while a page confirms its edits: the dialog must not close under its question.
    void done(int AResult) override;

private:
    void ShowPage(int AIndex);
    void lbPagesClick(int AIndex);
    void btnOKClick();

    std::vector<std::unique_ptr<TOptionBaseFrame>> FOptionFrameList;
    TOptionBaseFrame *FActiveFrame = nullptr;
    bool FConfirming = false;
};
