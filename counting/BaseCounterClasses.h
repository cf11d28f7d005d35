#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>
#include <vector>

class TSourceFile;
struct TPendingFingerprint;

// A line counter of one language.
class IBaseCounter
{
public:
    virtual ~IBaseCounter() = default;
    // Reads the file named by the record and fills its language, line counts and fingerprint.
    // Safe to call from several threads at once.
    virtual void CountSourceFile(TSourceFile &ASourceFile) const = 0;
    // The same, except that the fingerprint may be left for ComputeFingerprints to make with
    // other files', from APending, which holds the file's bytes and lines until then: true when
    // it is left so.
    virtual bool CountSourceFilePending(TSourceFile &ASourceFile, TPendingFingerprint & /*APending*/) const
    {
        CountSourceFile(ASourceFile);
        return false;
    }
    // The same for a file whose bytes are held elsewhere (a repository's): counts ABytes as its
    // content; the record's size and time stay as they are.
    virtual void CountSourceBytes(std::string_view ABytes, TSourceFile &ASourceFile) const = 0;
    virtual QString GetName() const = 0;
    // What the figures of a file depend on besides its bytes: the version of the language's rules,
    // followed by ";" and the TODO markers in their text form when they are not the defaults (and
    // the language has line comments, the only lines they mark). Figures made under another key
    // are out of date.
    virtual QString RulesKey() const = 0;
    virtual const QStringList &GetExts() const = 0;
    // Replaces the extension list by the one read from AExts and saves it in the settings file;
    // raises "Unable to write to %s" when the file cannot be written (the new list holds anyway).
    virtual void SetExts(const QString &AExts) = 0;
    // Whether the language has line comments: only those can be TODO lines.
    virtual bool HasLineComments() const = 0;
    // The markers that make a line comment a TODO line (ASCII case ignored).
    virtual const QStringList &GetToDos() const = 0;
    // Replaces the markers by those read from AText (see ReadToDoList) and saves them in the
    // settings file; raises as SetExts does.
    virtual void SetToDos(const QString &AText) = 0;
    // A counter that counts as this one does now, to count on another thread while this one's
    // settings may change; null for one that cannot be copied.
    virtual std::unique_ptr<IBaseCounter> Clone() const { return nullptr; }
};

// One registry entry; it does not own its counter.
class TBaseCounter
{
public:
    explicit TBaseCounter(IBaseCounter *ACounter) : FItem(ACounter) {}
    IBaseCounter *Counter() const { return FItem; }
    void SetCounter(IBaseCounter *AValue) { FItem = AValue; }

private:
    IBaseCounter *FItem;
};

class TBaseCounterList
{
public:
    int Add(IBaseCounter *AItem);
    void Clear() { FItems.clear(); }
    TBaseCounter *Items(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
    int Count() const { return int(FItems.size()); }
    // The first entry, in registry order and then list order, that lists AExt (ASCII case ignored).
    TBaseCounter *FindItemByExt(QStringView AExt) const;
    TBaseCounter *FindItemByName(const QString &AName) const;

private:
    std::vector<std::unique_ptr<TBaseCounter>> FItems;
};

// The name of a language number; "Unknown" for any number outside the table.
QString LanguageNameOf(int AIndex);

// The counters of the program in registry order, with the union of their extension lists.
// The manager owns one and offers its operations.
class TCounterRegistry
{
public:
    TCounterRegistry() = default;
    TCounterRegistry(const TCounterRegistry &) = delete;
    TCounterRegistry &operator=(const TCounterRegistry &) = delete;

    const TBaseCounterList &CounterList() const { return FCounterList; }
    void AddCounter(IBaseCounter *ACounter);
    // Creates a counter for every language of the program's table, reading their extension lists
    // and TODO markers from the settings file, and registers them in the table's order: Python,
    // JavaScript, CSS, HTML, then Java, C/C++, C#, VB, PHP, Perl, Ruby, Delphi, COBOL, Lisp.
    void AddStandardCounters();
    void UpdateExts();
    const QStringList &GetExts() const { return FExtList; }
    // Hands the record to the counter that claims the extension of its file name; a record that
    // no counter claims is left as it is.
    void CountSourceFile(TSourceFile &ASourceFile) const;
    // The counter that claims the extension of AFileName, or null.
    const IBaseCounter *CounterOf(QStringView AFileName) const;
    // Whether a stored record's figures were made by the rules that the counter of its language has
    // now; a record of a language without a counter has nothing to compare with and passes.
    bool HasCurrentRules(const TSourceFile &ASourceFile) const;
    // A registry of copies of the counters as they are now (see IBaseCounter::Clone), in the same
    // order; a counter that cannot be copied is left out.
    std::unique_ptr<TCounterRegistry> Snapshot() const;

private:
    TBaseCounterList FCounterList;
    QStringList FExtList;
    std::vector<std::unique_ptr<IBaseCounter>> FOwnedCounters;
};
