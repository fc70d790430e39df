// The temporary MIDI files the requests name: the sender makes one ("tmp%d.mid"), the
// receiver deletes it. A request comes from a peer, so its path is checked before the
// receiver deletes anything.
#pragma once

#include <string>

namespace vell::link {

// Creates a new, empty "tmp%d.mid" in `directory` (CreateNumberedFile). Answers its
// absolute path, or "" when no free name could be had or the directory refuses.
std::string CreateRequestFile(const std::string& directory);

// True for a path a peer may have us delete: absolute, its final component
// tmp<1-4 digits>.mid, a regular file (not a link) owned by this user, and, when the two
// programs share a directory for these files (`sharedDirectory` not empty), in it.
bool MayDeleteRequestFile(const std::string& path, const std::string& sharedDirectory);

// Deletes the request's file when MayDeleteRequestFile allows it; otherwise leaves it and
// says so on the error stream. Answers whether it was deleted.
bool DeleteRequestFile(const std::string& path, const std::string& sharedDirectory);

}  // namespace vell::link
