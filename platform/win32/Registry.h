#pragma once
// The registry: one store per user, shared by the program and the simulated
// libraries, within a process and across the user's processes.
//
// The store is the file "registry" in the user's configuration folder
// (QnConfigDir(): $XDG_CONFIG_HOME/QnUI or ~/.config/QnUI, mode 0700), mode
// 0600, kept parsed in memory. Every change is written at once, atomically,
// durably and under a file lock, so two processes never lose each other's
// writes; a call that changes nothing (a value set to what it holds, a key
// created that exists) and a read write nothing. A change made by another
// process through these calls is seen by the next call: writers bump a
// change counter that every process maps, and the file is read again only
// when it moved. HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_CLASSES_ROOT
// are separate trees of that file. Key and value names are compared without
// regard to ASCII letter case. A store file that cannot be read in full, or
// written, is handled as QnRegStoreProblem (below) says.
#include "Errors.h"
#include "Types.h"

#include <functional>
#include <string>

struct HKEY__;
using HKEY = HKEY__ *;
using PHKEY = HKEY *;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT  (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER  (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Return codes are Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS, ERROR_ACCESS_DENIED, ...). A handle
// allows what its access mask grants (KEY_READ: query and enumerate;
// KEY_WRITE: set, delete values and create sub-keys). Sub-key paths use '\\'.

LONG RegOpenKeyExA(HKEY key, const char *subKey, DWORD options, REGSAM desired, PHKEY result);
LONG RegCreateKeyExA(HKEY key, const char *subKey, DWORD reserved, char *className, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES *attributes, PHKEY result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);

// Size protocol: with null data the size is reported; with a buffer that is
// too small ERROR_MORE_DATA and the needed size; REG_SZ sizes count the
// terminating zero, and the text comes back terminated.
LONG RegQueryValueExA(HKEY key, const char *valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);

// REG_SZ keeps the text up to its first zero within dataSize; REG_DWORD
// needs 4 bytes; other types are kept as the bytes given.
LONG RegSetValueExA(HKEY key, const char *valueName, DWORD reserved, DWORD type, const BYTE *data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, const char *valueName);

// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKeyA(HKEY key, const char *subKey);

// Sub-keys in name order, values in the order they were first set. nameSize
// is in characters: in, the buffer's size; out, the name's length without the
// zero. ERROR_NO_MORE_ITEMS past the end.
LONG RegEnumKeyExA(HKEY key, DWORD index, char *name, LPDWORD nameSize, LPDWORD reserved, char *className,
                   LPDWORD classSize, FILETIME *lastWriteTime);
LONG RegEnumValueA(HKEY key, DWORD index, char *valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);

// While a batch lives, the changes this thread makes are kept in memory and
// written together, once, when the outermost batch ends; no other process
// changes the store in between, and other threads of this process wait to
// write until it ends. Meant for a burst of changes made together (seeding
// many records), not to be held while waiting for anything.
class QnRegBatch {
public:
    QnRegBatch();
    ~QnRegBatch();
    QnRegBatch(const QnRegBatch &) = delete;
    QnRegBatch &operator=(const QnRegBatch &) = delete;
};

// Trouble with the store file. The store goes on working whatever happens:
// a file that cannot be read in full is kept beside the store before
// anything replaces it, under a name no file has yet ("registry.damaged",
// then "registry.damaged.1", "registry.damaged.2", ...; mode 0600), and
// when the file cannot be read at all or cannot be written (or a damaged
// one cannot be kept) every change stays in memory for the rest of the
// process. Nothing of the folder's own names is opened through a symbolic
// link, written, linked, renamed or changed in mode through one: a link
// there is said and left alone, and so is the file it points to. At the
// first use of a folder, temporary files (".registry.qn-tmp-XXXXXX") of
// saves that no process is making any more are removed; no other file is.
// Each kind is told once per store, a link once per name.
struct QnRegStoreProblem {
    enum Kind {
        Unreadable,    // nothing could be read: the store starts empty
        Partial,       // part could be read and is used
        NotSaved,      // changes cannot be written to the file
        NotRead,       // the file cannot be read at all (a link, a folder, a pipe, no right to read):
                       // the store starts empty, and nothing is written to the file either
        LinkLeftAlone, // a name the store writes (a kept copy, a temporary file) is a link
    };
    Kind kind = Unreadable;
    std::string path;   // the file or folder concerned
    std::string reason; // what was wrong, in words (the system's message for a failed call)
    // Unreadable and Partial: where the original was kept; empty when it
    // could not be (then nothing is written to the store either), or when
    // nothing will ever replace it (the store cannot be written anyway).
    std::string keptAs;
    std::string keepFailure; // why it could not be kept, in words; empty when it was not tried
};

// Writes the store as it stands, to learn before a step that relies on the
// next change being saved whether changes can be saved now. False when they
// cannot (the store keeps its changes in memory from then on, and the
// problem is told as for any change that could not be written).
bool QnRegSaveNow();

// Whom to tell (null: nobody). The store is looked at, and problems found
// before or then are handed to it at once; those of a store given up for
// another folder are dropped. It is called on the thread that used the store, with
// no lock of the store held.
void QnRegSetProblemHandler(std::function<void(const QnRegStoreProblem &)> handler);
