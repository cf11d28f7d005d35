#include "BaseCounterClasses.h"

#include "CSSCounterClasses.h"
#include "HTMLCounterClasses.h"
#include "JavaScriptCounterClasses.h"
#include "PythonCounterClasses.h"
#include "SourceFileDSClasses.h"
#include "TextUtils.h"

int TBaseCounterList::Add(IBaseCounter *AItem)
{
    FItems.push_back(std::make_unique<TBaseCounter>(AItem));
    return Count() - 1;
}

TBaseCounter *TBaseCounterList::FindItemByExt(QStringView AExt) const
{
    for (const auto &Entry : FItems)
        for (const QString &Ext : Entry->Counter()->GetExts())
            if (SameTextAscii(Ext, AExt))
                return Entry.get();
    return nullptr;
}

TBaseCounter *TBaseCounterList::FindItemByName(const QString &AName) const
{
    for (const auto &Entry : FItems)
        if (Entry->Counter()->GetName() == AName)
            return Entry.get();
    return nullptr;
}

QString LanguageNameOf(int AIndex)
{
    static const char *const CNames[] = {"Java", "C/C++", "Python", "C#",  "JavaScript", "VB",    "PHP",
                                         "Perl", "Ruby",  "Delphi", "CSS", "HTML",       "COBOL", "Lisp"};
    if (AIndex < 1 || AIndex > int(std::size(CNames)))
        return QStringLiteral("Unknown");
    return QString::fromLatin1(CNames[AIndex - 1]);
}

void TCounterRegistry::AddCounter(IBaseCounter *ACounter)
{
    FCounterList.Add(ACounter);
    FExtList.append(ACounter->GetExts());
}

void TCounterRegistry::AddStandardCounters()
{
    FOwnedCounters.push_back(std::make_unique<TPythonCounter>());
    FOwnedCounters.push_back(std::make_unique<TJavaScriptCounter>());
    FOwnedCounters.push_back(std::make_unique<TCSSCounter>());
    FOwnedCounters.push_back(std::make_unique<THTMLCounter>());
    for (size_t I = FOwnedCounters.size() - 4; I < FOwnedCounters.size(); ++I)
        AddCounter(FOwnedCounters[I].get());
}

void TCounterRegistry::UpdateExts()
{
    FExtList.clear();
    for (int I = 0; I < FCounterList.Count(); ++I)
        FExtList.append(FCounterList.Items(I)->Counter()->GetExts());
}

void TCounterRegistry::CountSourceFile(TSourceFile &ASourceFile) const
{
    if (const IBaseCounter *Counter = CounterOf(ASourceFile.FileName()))
        Counter->CountSourceFile(ASourceFile);
}

bool TCounterRegistry::HasCurrentRules(const TSourceFile &ASourceFile) const
{
    // The rules of the language it was counted in: an extension that moved to another counter
    // does not make an unchanged file's figures out of date.
    const TBaseCounter *Item = FCounterList.FindItemByName(LanguageNameOf(ASourceFile.LangIndex()));
    return !Item || Item->Counter()->RulesKey() == ASourceFile.CountRules();
}

std::unique_ptr<TCounterRegistry> TCounterRegistry::Snapshot() const
{
    auto Copy = std::make_unique<TCounterRegistry>();
    for (int I = 0; I < FCounterList.Count(); ++I)
        if (std::unique_ptr<IBaseCounter> Counter = FCounterList.Items(I)->Counter()->Clone()) {
            Copy->FOwnedCounters.push_back(std::move(Counter));
            Copy->AddCounter(Copy->FOwnedCounters.back().get());
        }
    return Copy;
}

const IBaseCounter *TCounterRegistry::CounterOf(QStringView AFileName) const
{
    const TBaseCounter *Entry = FCounterList.FindItemByExt(ExtractFileExt(AFileName));
    return Entry ? Entry->Counter() : nullptr;
}
