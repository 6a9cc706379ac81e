#pragma once
// A path another local account cannot turn. A file the program appends to at
// a path it is given (a journal named in the environment) must not be reached
// through a folder another account may change, where it could delete the file
// or swap a link in, nor through a link another account made, which could
// lead into any file of the user's: the kernel's own link protection covers
// only links in sticky folders, and only the last part of a path.
#include <string>

// Opens the folder that holds the path's last part, walking the path part by
// part from the root (a relative path from the current folder) and following
// links as the kernel would, without ever opening a part twice by name.
// Refused (-1, `why` naming the part and what is wrong with it) when a folder
// on the way belongs to an account other than this user's or root's, or
// others may write to it without its sticky bit, or when a link on the way
// belongs to another account (neither this user's nor root's); a part that
// is missing or no folder refuses it too. The last part is not looked at:
// `last` gets its name, for an openat() without following a link. The
// descriptor is an O_PATH one, closed by the caller.
int QnOpenTrustedFolder(const std::string &path, std::string &last, std::string &why);

// Opens (making it 0600 when missing) the regular file of this user's at a
// path QnOpenTrustedFolder takes, never through a link at its last part, nor
// waiting on a pipe in its place; `flags` are the access and O_APPEND. -1
// with `why` in words when it is refused or cannot be opened.
int QnOpenTrustedFile(const std::string &path, int flags, std::string &why);

// Makes the folder at `path` (0700) where it is missing, and the folders
// above it that are missing, each inside a folder QnOpenTrustedFolder takes:
// nothing is made before the walk to the folder above it was taken. An
// existing folder is left as it is, to be judged by the next walk. False
// with `why` in words.
bool QnMakeTrustedFolder(const std::string &path, std::string &why);
