#pragma once
// The running process's id, which no other running process shares: it makes the
// names of a writer's temporary files its own.
namespace tail {

unsigned long processId();
// Whether a process of that id runs now (also one this process may not look into).
bool processRunning(unsigned long id);

} // namespace tail
