#pragma once

// Temporary folders for tests: a data folder the program takes as its own while the object
// lives, files written into it, and a digest that tells whether anything in a folder changed.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TTestDataFolder
{
public:
    // The program's data folder is this temporary folder until the object goes.
    TTestDataFolder();
    ~TTestDataFolder();
    TTestDataFolder(const TTestDataFolder &) = delete;
    TTestDataFolder &operator=(const TTestDataFolder &) = delete;

    // The folder without a trailing separator, and a path inside it.
    QString Path() const { return FDir.path(); }
    QString FilePath(const QString &AName) const { return FDir.filePath(AName); }
    // The folder as the program names a data folder: with a trailing separator.
    QString DataFolder() const { return FDir.path() + u'/'; }

    // A source tree inside the folder with the given files (relative name -> content).
    QString MakeTree(const QString &AName, const QList<QPair<QString, QByteArray>> &AFiles) const;

private:
    QTemporaryDir FDir;
};

// Writes AContent to AFileName, creating its folder; a failure fails the running test.
void WriteTestFile(const QString &AFileName, const QByteArray &AContent);

// Runs git in ARepo as a fixed user; ATime > 0 is the date (seconds since 1970) of a commit or an
// annotated tag it makes. Returns the output, trimmed; a failure ends the test program.
QByteArray RunGit(const QString &ARepo, const QStringList &AArguments, qint64 ATime = 0);
// Commits everything in ARepo's work tree (also nothing) with ASubject at ATime; returns its id.
QString CommitAll(const QString &ARepo, const QString &ASubject, qint64 ATime);

// What another program may do to a file while this one has it open.
enum class TFileDamage { fdDeleted, fdReplaced, fdCutShort, fdOverwritten };
// Does ADamage to AFileName: removes it, puts a copy in its place (a new file, as programs that save
// through a new file do), cuts it to half its size, or writes other bytes over all of it. A failure
// fails the running test.
void DamageFile(const QString &AFileName, TFileDamage ADamage);

// A digest of every file below AFolder: relative names, contents and sizes, in name order.
QByteArray FolderDigest(const QString &AFolder);

// A chain of folders below AParent whose full path is longer than the system lets a program open,
// with a Python file at its end; listing it fails for a reason other than a missing or forbidden
// folder. The chain is removed when the object goes (through handles: no path reaches its end).
class TTooDeepFolder
{
public:
    explicit TTooDeepFolder(const QString &AParent);
    ~TTooDeepFolder();
    TTooDeepFolder(const TTooDeepFolder &) = delete;
    TTooDeepFolder &operator=(const TTooDeepFolder &) = delete;

    // The first folder of the chain.
    QString Root() const { return FParent + u'/' + FName; }

private:
    QString FParent;
    QString FName;
};

// The number of file descriptors this process has open.
int OpenDescriptorCount();

// The permission bits of APath as chmod takes them, in four octal digits ("0600", "2770" with the
// setgid bit); empty when it cannot be read. Root reads any file whatever its mode: tests look at
// the mode itself.
QString FileMode(const QString &APath);
