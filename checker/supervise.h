// fictcheck's two processes: the supervisor that reports, and the worker that loads the library and checks it.
#pragma once

#include <string>

#include "check.h"

namespace check {

// The hidden option that makes fictcheck a worker; its value says where
// the check resumes.
constexpr const char *kWorkerOption = "--worker";

// In the worker: loads the library at path, checks it from where state
// says and tells the supervisor what it finds. Never returns.
[[noreturn]] void work(const char *path, const Options &options, const std::string &state);

// In the supervisor: checks the library at path in workers, a new one
// after each that ends its process, and gives the report; false with the
// reason (the library does not load, its start-up code faults, hangs or
// ends the process) when there is none.
bool supervise(const char *path, const Options &options, Report *report, std::string *reason);

}  // namespace check
