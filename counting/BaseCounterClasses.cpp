#include "BaseCounterClasses.h"

#include "LanguageTableUtils.h"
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
    for (const TCounterLanguage &Language : CounterLanguages())
        if (Language.LangIndex == AIndex)
            return QString::fromLatin1(Language.Name);
    return QStringLiteral("Unknown");
}

void TCounterRegistry::AddCounter(IBaseCounter *ACounter)
{
    FCounterList.Add(ACounter);
    FExtList.append(ACounter->GetExts());
}

void TCounterRegistry::AddStandardCounters()
{
    for (const TCounterLanguage &Language : CounterLanguages()) {
        FOwnedCounters.push_back(std::make_unique<TMarkerCounter>(Language));
        AddCounter(FOwnedCounters.back().get());
    }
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
