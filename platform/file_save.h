// Saving a file: every save of the programs and the tool goes through here, so that a
// save either puts the whole new contents in place, keeping what the old file was (its
// mode, its owner and group where the user may set them, the links to it), or fails and
// leaves the old file as it was.
//
// The new contents are written beside the file (the file a symbolic link names, when the
// name is one) under an unpredictable name created exclusively, then renamed over it.
// Where no rename can keep the file's identity (a directory the user may not write, a
// file with other hard links, an owner or group the user may not give), the contents are
// gathered first and then written over the file in place, with checked writes and fsync.
#pragma once

#include <cstdio>
#include <functional>

#include "platform/export.h"

struct FileSave;

// Starts saving `name`. Null, with errno saying why, when it cannot be saved:
//   EACCES  the file exists and the user may not write it, or no new file may be made
//           in its directory
//   EISDIR  it names a directory; EINVAL: it names something else that is no regular file
//   ENOENT  its directory does not exist, or it is a symbolic link to nothing
VELL_PLATFORM_API FileSave* BeginFileSave(const char* name);

// Where the new contents go: an empty stream open for writing, reading and seeking.
// It belongs to the save; close it only through CommitFileSave or AbandonFileSave.
VELL_PLATFORM_API std::FILE* FileSaveStream(FileSave* save);

// Puts what the stream holds in place of the file. With `backup`, the old file is kept
// under that name first unless something is there already; a backup that cannot be made
// does not stop the save. True when the new contents are in place; false, with errno
// set, when a write failed, the old file then being as it was (except when writing in
// place itself fails part way, which nothing can undo). Frees `save` either way.
VELL_PLATFORM_API bool CommitFileSave(FileSave* save, const char* backup = nullptr);

// Gives the save up: the old file stays as it was and nothing is left behind.
VELL_PLATFORM_API void AbandonFileSave(FileSave* save);

// Keeps what `name` holds as a file of its own under `backup`, unless something is there
// already, for a save that cannot hand its backup to CommitFileSave (a MIDI file written
// through Midi_FileOpen): call it before the save. Never a second link to the file, which
// a save in place would overwrite too. True when a backup is there afterwards.
VELL_PLATFORM_API bool BackupFile(const char* name, const char* backup);

// The whole save in one call: `write` fills the stream and answers whether it could.
// True when the new contents are in place; false, with errno set, otherwise.
VELL_PLATFORM_API bool SaveFile(const char* name, const std::function<bool(std::FILE*)>& write,
                                const char* backup = nullptr);
