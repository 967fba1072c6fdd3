#pragma once
// The running process's id, which no other running process shares: it makes the
// names of a writer's temporary files its own.
namespace tail {

unsigned long processId();

} // namespace tail
