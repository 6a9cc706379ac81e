#pragma once
// Files the program and the stand-in libraries keep, and files a user
// names: one reader and one writer serve them all.
//
// Reading: a file is opened without blocking (a pipe or a device put in its
// place is never waited on), taken only when it is a regular file, and read
// up to a bound; a file the program keeps is not read through a symbolic
// link.
//
// Writing: the new content goes whole into a temporary file in the file's
// folder, is flushed and renamed over the old file, so that at every moment
// the old or the new file is there whole. Nothing is written, renamed or
// changed in mode through a symbolic link: a link, a folder or anything else
// that is no regular file in the file's place is refused and left alone, and
// so is what it points to. The temporary file has no name while it is
// written where the file system allows it (a killed write leaves nothing);
// elsewhere, and for the moment before it replaces the old file, it is
// ".NAME.qn-tmp-XXXXXX": hidden, marked as the writer's own, made only where
// no file is, and locked by its writer while it lives. One that no writer
// holds is left from a killed write: the program's own files remove those of
// theirs before they are written (QnWriteOptions::tidy). No other name is
// ever taken for one: a file of the user's beside the program's ("NAME.backup",
// "NAME.old", ...) stays whatever it is called.
//
// Damaged files are kept under names of their own: "NAME.damaged", then
// "NAME.damaged.1", "NAME.damaged.2", ...; an earlier copy is never
// replaced.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct stat;

// What a path is when it is no regular file, in words ("it is a named pipe
// (FIFO)", "it is a symbolic link, which is left alone", ...).
std::string QnFileKindText(mode_t mode);

// A file name (or a reason naming one) as part of one log line: a control
// character in it, a line break above all, becomes '?' and starts nothing.
std::string QnOneLine(std::string text);

// Why the file at `path` could not be read, for the errno the read gave:
// what is in its place when that is no regular file, else the system's text.
std::string QnReadFailureText(const std::string &path, int err);

// The last file this thread could not read, write or keep, and why in words.
// Set by the calls below when they fail, and by a stand-in library for a file
// it refuses, so that a caller told only of a failure can say its cause.
struct QnFileError {
    std::string path;
    std::string reason;
};
QnFileError QnLastFileError();
void QnSetLastFileError(std::string path, std::string reason);
void QnClearLastFileError();

struct QnReadOptions {
    size_t maxSize = 0;
    // False for the files the program keeps: a link in their place is refused.
    bool followLinks = true;
};

// Reads the whole file. False with errno (ENOENT when it is missing, ELOOP
// for a link not followed, EISDIR for a folder, EINVAL for a pipe, socket or
// device, EFBIG past the bound) and the last file error set. `st`, when
// given, receives what the opened file is.
bool QnReadFile(const std::string &path, std::string &out, const QnReadOptions &options, struct stat *st = nullptr);

// Opens the file to read as QnReadFile does, for a reader that takes only
// parts of it (a pipe or a device in its place is not opened, nor waited
// on). The descriptor, or -1 with errno and the last file error set.
int QnOpenFileToRead(const std::string &path, bool followLinks = true);

// The file is one QnReadFile would take (its size aside) and this process
// may open it; nothing is read, and a pipe in its place is not waited on.
bool QnCanReadFile(const std::string &path);

struct QnWriteOptions {
    mode_t mode = 0600; // of the new file
    // The new file takes the replaced file's mode, and its owner where this
    // process may give it (a settings file others look after).
    bool keepMode = false;
    // A file that is there is not replaced (EEXIST): for a file made once.
    bool replace = true;
    // Temporary files of this name that no writer holds are removed first.
    bool tidy = false;
};

// Replaces (or makes) the file by one holding `data`, as the header says.
// False with errno and the last file error set; nothing of the write is left
// then, and the file that was there is as it was.
bool QnWriteFile(const std::string &path, std::string_view data, const QnWriteOptions &options = {});

// Removes the temporary files of `path` (".NAME.qn-tmp-XXXXXX") that no
// writer holds: regular files of this user, never through a link.
void QnRemoveStaleTemporaries(const std::string &path);

// Keeps the damaged file at `path` under the first kept name no file has
// ("NAME.damaged", "NAME.damaged.1", ...; mode 0600) and takes it away from
// `path`, unless it was replaced meanwhile. Returns the kept name, or empty
// with `failure` in words; the file stays as it was then.
std::string QnSetDamagedFileAside(const std::string &path, std::string &failure);
// Keeps the file at `path` under the first kept name no file has, as
// QnSetDamagedFileAside does, and leaves it where it is: a file replaced
// by a write stays in place until its successor is whole. Returns the kept
// name, or empty with `failure` in words.
std::string QnKeepDamagedFile(const std::string &path, std::string &failure);

// Something the user should learn about a file the program keeps (a key
// made again, a link left alone, a setting not saved), in words. Each text
// is told once. Texts told before a handler is set wait for it (the first
// few); the handler is called on the thread that tells, with no lock held.
void QnTellFileProblem(const std::string &text);
void QnSetFileProblemHandler(std::function<void(const std::string &text)> handler);

// The user's secret key held in the file `name` of the configuration folder
// (`size` random bytes, mode 0600), made on first use when `create` is set.
// A key file is written whole or not at all. One that is empty or shorter
// than a key never sealed anything (nothing could be read from it), so it is
// made again, a copy of any bytes it held kept aside, and this is told. A
// longer one is used as it always was, by its first bytes. False, with the
// last file error set, when there is no key: none yet (without `create`),
// a link, a folder or a file of another user in its place, one others may
// read, no room to write one, ...
bool QnUserKey(const char *name, unsigned char *key, size_t size, bool create);
