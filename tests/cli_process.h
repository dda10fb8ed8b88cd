// Runs the built korvane-convert as a user would: a separate process with its
// standard output and standard error captured to files (or standard error on
// a pseudo-terminal, to see the progress bar). Windows text-mode line ends
// are turned into "\n" so that expectations hold on both systems.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace korvane::testing {

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;  // standard error, or what the terminal showed
};

// The program to run: the built korvane-convert, or the command that
// KORVANE_CLI names instead (the emulated run of the tests gives a wrapper
// that runs it under the same emulated processor as the tests).
inline std::string CliProgram() {
  const char* given = std::getenv("KORVANE_CLI");
  return given != nullptr && *given != '\0' ? given : KORVANE_CLI_PATH;
}

inline std::string WithUnixLineEnds(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

#ifdef _WIN32

// The build tree's path as a Windows program sees it: under Wine a Unix path
// is reached through drive Z:.
inline std::string CliPath() {
  std::string path = CliProgram();
  if (!path.empty() && path[0] == '/') {
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

// One argument quoted the way the C runtime splits a command line.
inline std::string QuotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

inline CliRun RunCli(const std::vector<std::string>& arguments, const std::string& workDir = "") {
  ScratchDir capture;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&](const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE in = open("NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = open(capture.file("out"), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = open(capture.file("err"), GENERIC_WRITE, CREATE_ALWAYS);

  std::string commandLine = QuotedArgument(CliPath());
  for (const std::string& argument : arguments) commandLine += " " + QuotedArgument(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  CliRun run;
  // Under Wine on a loaded machine a process now and then fails to start at
  // all (seen once in a few thousand starts); that is Wine's, not the
  // program's, so a start is tried again before the run is given up.
  bool started = false;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                             workDir.empty() ? nullptr : workDir.c_str(), &startup, &process) != 0;
    if (!started) startError = GetLastError();
  }
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  run.out = WithUnixLineEnds(ReadWholeFile(capture.file("out")));
  run.err = WithUnixLineEnds(ReadWholeFile(capture.file("err")));
  if (!started) run.err = "the program did not start: error " + std::to_string(startError) + "\n";
  return run;
}

#else

inline std::vector<char*> ArgumentVector(const std::string& program,
                                         const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

inline int ExitCodeOf(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// Child side: after fork only async-signal-safe calls, then exec.
[[noreturn]] inline void ExecCli(const std::vector<char*>& argv, const std::string& workDir,
                                 int outFd, int errFd) {
  if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
  const int in = ::open("/dev/null", O_RDONLY);
  ::dup2(in, 0);
  ::dup2(outFd, 1);
  ::dup2(errFd, 2);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

inline CliRun RunCli(const std::vector<std::string>& arguments, const std::string& workDir = "") {
  ScratchDir capture;
  const int out = ::open(capture.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(capture.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = CliProgram();
  const std::vector<char*> argv = ArgumentVector(program, arguments);
  const pid_t child = ::fork();
  if (child == 0) ExecCli(argv, workDir, out, err);
  ::close(out);
  ::close(err);
  CliRun run;
  if (child > 0) run.exitCode = ExitCodeOf(child);
  run.out = ReadWholeFile(capture.file("out"));
  run.err = ReadWholeFile(capture.file("err"));
  return run;
}

// The same with standard error on a pseudo-terminal 80 columns wide (the
// controlling terminal of the child); err holds everything it displayed.
inline CliRun RunCliOnTerminal(const std::vector<std::string>& arguments) {
  CliRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  const std::string slaveName = ::ptsname(master);
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;
  ::ioctl(master, TIOCSWINSZ, &size);

  ScratchDir capture;
  const int out = ::open(capture.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = CliProgram();
  const std::vector<char*> argv = ArgumentVector(program, arguments);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int terminal = ::open(slaveName.c_str(), O_RDWR);
    ExecCli(argv, "", out, terminal);
  }
  ::close(out);
  // Read until the child's side closes (EIO once no process holds it).
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      run.err.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(master);
  if (child > 0) run.exitCode = ExitCodeOf(child);
  run.out = ReadWholeFile(capture.file("out"));
  return run;
}

#endif

}  // namespace korvane::testing
