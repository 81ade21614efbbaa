#pragma once
// Tests of what a user may not do (write into a read-only folder, read a file without read
// permission, open a terminal of another group) cannot run as root, who may do all of it.
#include <functional>
#include <string>

namespace testplatform {

// Runs body as a user to whom the permissions of files and folders apply. Any user but root runs
// it in this process. For root it runs in a child process that has become the user "nobody",
// after folder (when given) and everything in it has been given to that user; the child's failed
// expectations fail the test, and its changes to this process's memory are lost. Returns the
// empty text once body has run, or why it cannot run here (then skip the test with that reason):
// root's rights could not be given up, or Windows, whose read-only attribute does not keep
// anyone from writing in a folder.
std::string RunAsOrdinaryUser(const std::function<void()>& body, const std::string& folder = {});

// Runs a shell command as such a user (for root: as "nobody", after folder, when given, has been
// given to that user), for programs that refuse to run as root. True when it exited with 0.
// POSIX systems only.
bool RunCommandAsOrdinaryUser(const std::string& command, const std::string& folder = {});

}  // namespace testplatform
