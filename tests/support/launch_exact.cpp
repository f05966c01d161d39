// launch_exact FILE: FILE holds a program's path, a line feed, and a command
// line. Runs the program with exactly that command line, the standard handles
// and the environment passed on, and ends with its exit code. A test decides
// every byte of the line this way, which it cannot through a launcher that
// builds the line from an argument vector.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: launch_exact FILE\n", stderr);
    return 125;
  }
  std::string text;
  if (FILE *f = std::fopen(argv[1], "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
  }
  const size_t end = text.find('\n');
  if (end == std::string::npos) {
    std::fprintf(stderr, "launch_exact: no program and command line in %s\n", argv[1]);
    return 125;
  }
  const std::string program = text.substr(0, end);
  std::string line = text.substr(end + 1);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "launch_exact: cannot start %s (error %lu)\n", program.c_str(), GetLastError());
    return 125;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 125;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
