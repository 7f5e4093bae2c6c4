#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "e2e/process_util.h"

namespace {

struct pipePair {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// Neither end is inherited; the child's end is made inheritable just for
// the CreateProcess call.
pipePair makePipe() {
  pipePair p;
  if (!CreatePipe(&p.read, &p.write, nullptr, 0)) throw std::runtime_error("CreatePipe failed");
  return p;
}

void closeHandle(HANDLE& h) {
  if (h != nullptr) CloseHandle(h);
  h = nullptr;
}

// One argument as the C runtime splits the command line: quoted when it has
// blanks or quotes, backslashes doubled only before a quote.
std::string quoteArg(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      backslashes++;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string commandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + quoteArg(a);
  return line;
}

void drain(HANDLE h, std::string* sink) {
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) sink->append(buf, n);
}

void feed(HANDLE h, const std::string& text) {
  size_t done = 0;
  DWORD n = 0;
  while (done < text.size() &&
         WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr)) {
    done += n;
  }
}

PROCESS_INFORMATION startChild(const std::string& dir, const std::string& program,
                               const std::vector<std::string>& argv, pipePair in, pipePair out,
                               pipePair err) {
  for (HANDLE h : {in.read, out.write, err.write})
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in.read;
  si.hStdOutput = out.write;
  si.hStdError = err.write;
  PROCESS_INFORMATION pi{};
  std::string line = commandLine(argv);
  std::string exe = std::filesystem::path(program).make_preferred().string();
  // Wine now and then fails a process start while another test program
  // starts one: a few more tries, then the failure with its code.
  for (int attempt = 1;; attempt++) {
    if (CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       dir.c_str(), &si, &pi)) {
      return pi;
    }
    DWORD code = GetLastError();
    if (attempt == 5) {
      throw std::runtime_error("CreateProcess failed for " + exe + ": error " + std::to_string(code));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
  }
}

}  // namespace

// Standard output and standard error are drained on threads of their own
// while standard input is fed, so that no side blocks on a full pipe.
runResult runProcess(const std::string& dir, const std::string& program,
                     const std::vector<std::string>& argv, const std::string& stdinText) {
  pipePair in = makePipe(), out = makePipe(), err = makePipe();
  PROCESS_INFORMATION pi = startChild(dir, program, argv, in, out, err);
  closeHandle(in.read);
  closeHandle(out.write);
  closeHandle(err.write);
  runResult r;
  std::thread outReader(drain, out.read, &r.out), errReader(drain, err.read, &r.err);
  feed(in.write, stdinText);
  closeHandle(in.write);
  outReader.join();
  errReader.join();
  closeHandle(out.read);
  closeHandle(err.read);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  r.code = static_cast<int>(code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

void linkFile(const std::string& target, const std::string& name) {
  std::filesystem::create_hard_link(target, name);
}
