#pragma once

// The private directory a compile works in: made under the temporary folder
// with mode 0700, held open and locked for as long as the object lives, and
// worked in through its descriptor. A path is only ever used to check that it
// still names the same directory, never to reach a file, so a directory taken
// away and replaced by a link to somewhere else is never entered.
//
// Removal deletes only the work files by their names inside the directory this
// object made, and then that directory itself if its name still leads to it.
//
// Which directories are this program's: the lock on the directory is taken
// before the owner mark (kOwnerMarkName) is written into it, and is held until
// the owner's descriptor closes, also when the process is killed. A directory
// with the mark and a free lock was therefore made here and its owner is gone;
// one without the mark is either still being made or not ours, and is left
// alone. Making and locking are one step for every other instance.

#include <memory>
#include <string>

// The file that marks a directory as made, and locked, by this program.
inline constexpr const char kOwnerMarkName[] = ".vendrel-owner";

// Every name a compile makes inside the directory, the code checks' files
// among them: nothing else is ever made, read or removed there. The owner
// mark comes last, so that a directory is never left unmarked with work files
// still in it.
inline constexpr const char* kWorkFileNames[] = {"src.s",   "s.o",     "s.d",       "s.bin",
                                                 "arm_as.exe", "arm_objcopy.exe", "arm7.s", "arm7.o",
                                                 "lines.o", "lines.lst", "s.elf",     "link.ld",
                                                 "arm_ld.exe", kOwnerMarkName};

class TWorkDirectory {
public:
    // A new directory "vendrel-XXXXXX" under `parent`; nothing, with the
    // system's reason in `error`, when it cannot be made. Paths are the
    // system's bytes; the reason is the system's text, in its local encoding.
    static std::unique_ptr<TWorkDirectory> Create(const std::string& parent, std::string& error);
    ~TWorkDirectory();

    TWorkDirectory(const TWorkDirectory&) = delete;
    TWorkDirectory& operator=(const TWorkDirectory&) = delete;

    const std::string& Path() const { return m_path; }
    int Fd() const { return m_fd; }

    // The path still leads to this very directory, without passing a link,
    // and it is still ours alone (owner, mode 0700).
    bool IsIntact() const;

    // Relative to the directory's descriptor, never following a link at the
    // name. Open returns a descriptor (close-on-exec) or -1 with errno set.
    int Open(const char* name, int flags) const;
    bool IsRegularFile(const char* name) const;
    void Remove(const char* name) const;

private:
    TWorkDirectory(std::string path, int fd);

    std::string m_path;
    int m_fd = -1;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    int m_cleanupSlot = -1;
};

// Removes the work directories under `parent` that this user's killed
// instances left: named like ours, owned by this user, mode 0700, holding the
// owner mark, and not locked. Only the work files go, by their names, then the
// directory if nothing else is in it.
void RemoveAbandonedWorkDirectories(const std::string& parent);
