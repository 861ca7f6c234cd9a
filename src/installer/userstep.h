#pragma once
// The part of a step that belongs to the user who asked for the installation (the user's key
// store, desktop and autostart entries, data): done with that user's rights, never root's, so
// that whatever the user's home holds (links, folders named in user-dirs.dirs) cannot lead root
// to write anywhere.
#include <functional>

#include "platform/askinguser.h"

// Runs work as user (in a child process with the user's ids), or here when there is no user to
// work for. An error raised by work reaches the caller as a StepError with its sentence.
void RunStepAsUser(const platform::UserAccount* user, const std::function<void()>& work);
