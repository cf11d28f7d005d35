#include "CountThreadClasses.h"

#include "CountFileUtils.h"
#include "CountListenerClasses.h"
#include "ErrorUtils.h"
#include "GUIDUtils.h"
#include "QMKManagerClasses.h"
#include "SourceScanUtils.h"

#include <thread>

namespace {

// Files counted together on all cores between two progress reports.
constexpr int CChunk = 64;

class TSilentListener : public ICountListener
{
    void InitializingStart() override {}
    void InitializingEnd(int) override {}
    void Counting(int, const QString &) override {}
};

} // namespace

TCountThread::TCountThread(TQMKManager &AManager, ICountListener *AListener, QObject *AParent)
    : QThread(AParent), FManager(AManager), FCountListener(AListener)
{}

void TCountThread::run()
{
    QString Error;
    try {
        Execute();
    } catch (const EQMKError &E) {
        Error = E.Message();
    } catch (const std::exception &E) {
        Error = QString::fromLocal8Bit(E.what());
    }
    Q_EMIT Completed(Error);
}

void TCountThread::Execute()
{
    TSilentListener Silent;
    ICountListener &Listener = FCountListener ? *FCountListener : Silent;
    TSourceFileList L;
    std::unique_ptr<TProjectVersion> V = FManager.NewVersion();
    const QString Path = FManager.Project().Path();
    Listener.InitializingStart();
    // The folders are listed while the newest version's files are read from the database.
    std::thread Scanner([&] { ScanSourceFiles(Path, FManager.GetExts(), L); });
    try {
        FManager.SourceFileList();
    } catch (...) {
        Scanner.join();
        throw;
    }
    Scanner.join();
    Listener.InitializingEnd(L.Count());

    const TSourceFileIndex Current(FManager.SourceFileList());
    FManager.BeginTransaction();
    try {
        for (int First = 0; First < L.Count(); First += CChunk) {
            const int End = std::min(L.Count(), First + CChunk);
            std::vector<TSourceFile *> ToCount;
            for (int I = First; I < End; ++I) {
                TSourceFile *F = L.Items(I);
                Listener.Counting(I, F->FileName());
                if (const TSourceFile *Same = Current.FindSameFile(*F))
                    F->Clone(*Same);
                else
                    ToCount.push_back(F);
            }
            CountFiles(FManager.Counters(), ToCount, AvailableCores());
            for (int I = First; I < End; ++I) {
                TSourceFile *F = L.Items(I);
                F->SetID(CreateGUIDString());
                F->SetVersionID(V->ID());
                F->SetDisplayOrder(I + 1);
                F->SetDisplayName(F->FileName().mid(Path.size()));
                V->SetNominalLines(V->NominalLines() + F->NominalLines());
                V->SetSourceLines(V->SourceLines() + F->SourceLines());
                V->SetCommentLines(V->CommentLines() + F->CommentLines());
                V->SetToDoLines(V->ToDoLines() + F->ToDoLines());
                V->SetBlankLines(V->BlankLines() + F->BlankLines());
                V->SetMixedLines(V->MixedLines() + F->MixedLines());
                FManager.InsertSourceFile(*F);
            }
        }
        V->SetFileNumber(L.Count());
        FManager.InsertLastVersion(std::move(V));
        FManager.CommitTransaction();
    } catch (...) {
        FManager.RollbackTransaction();
        throw;
    }
    FManager.ReplaceSourceFileList(L);
}
