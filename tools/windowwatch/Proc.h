#pragma once
// The process side of the window benchmark: starting programs, and what Linux's /proc tells of
// a running one (its threads, their context switches, the devices it holds open).
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace watch {

// Starts a program with its arguments; closeFd is closed in the child (the X connection). With
// output, the child's standard output goes to a pipe whose reading end is put there.
pid_t Spawn(const std::vector<std::string>& command, int closeFd, int* output = nullptr);
// True while the child has not ended (and reaps it once it has).
bool Running(pid_t pid);
// Waits for a child to end: its exit status, or -1 when it did not exit normally.
int Reap(pid_t pid);
// Ends a child: asks it to end, and kills it when it has not within a few seconds.
void Stop(pid_t pid);
// Reads what is left on a descriptor, then closes it.
std::string ReadAll(int fd);

// True when the process holds the device open.
bool Holds(pid_t pid, const std::string& device);

// A thread's context switches so far: voluntary (it waited: each one a wake-up to come) and
// involuntary (the scheduler took the core from it).
struct Switched {
  long voluntary = 0;
  long involuntary = 0;
  long Total() const { return voluntary + involuntary; }
};
// The process's threads by id, with their context switches so far.
std::map<int, Switched> Switches(pid_t pid);
// A thread's name (its command, unless it named itself).
std::string ThreadName(pid_t pid, int tid);

}  // namespace watch
