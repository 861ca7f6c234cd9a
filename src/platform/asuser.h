#pragma once
// Work that root does for a user, done with the user's rights: what it creates belongs to the
// user, and a link or a folder that the user controls leads it nowhere the user could not write
// to anyway.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/askinguser.h"

namespace platform {

// Runs Work in a child process that has taken the account's groups, group and user ids (real,
// effective and saved: it cannot take root's back) and waits for it. Work returns "" on success
// or the text of its failure; an exception it raises counts as a failure with its what(). The
// child shares nothing with this process afterwards: what Work changes in memory is lost, only
// its files and its answer remain. Returns Work's answer, or why the child could not run it.
std::string DoAsUser(const UserAccount& User, const std::function<std::string()>& Work);

// The bytes of the file at Path as the account reads it (ReadBoundedFile in a child that has its
// rights), at most Limit bytes and never more than 60000; no value when it cannot be read so.
// Copies the regular file at Path, as the account reads it (a child with its rights opens it
// without following a link in its place and without waiting, and sends its bytes over a pipe),
// to the end of Destination, a descriptor of ours. Returns whether the whole file was copied;
// a file of more than Limit bytes is not.
bool CopyFileAsUser(const UserAccount& User, const std::string& Path, int Destination, std::uint64_t Limit);

std::optional<std::string> ReadFileAsUser(const UserAccount& User, const std::string& Path,
                                          std::size_t Limit);

}  // namespace platform
