/*
 * Runs a child on three pipes and collects its output and exit code. The pipes are close-on-exec,
 * so after exec the child keeps just the copies that dup2 puts on 0, 1 and 2. The parent drops the
 * child's ends after the fork, moves the data in one poll loop until both output streams end, and
 * reaps the child last: waiting first could hang on a child stuck on a full pipe.
 */
#include "e2e/process_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace {

struct pipePair {
  int read = -1;
  int write = -1;
};

pipePair makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {fds[0], fds[1]};
}

// Leaves -1 behind, so a second close does nothing and exchange can test the sign for an open
// stream.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Only async-signal-safe calls between fork and exec: args is built before.
[[noreturn]] void execChild(const char* dir, const char* program, char* const* args, pipePair in,
                            pipePair out, pipePair err) {
  ::signal(SIGPIPE, SIG_DFL);
  if (::chdir(dir) != 0) ::_exit(127);
  ::dup2(in.read, 0);
  ::dup2(out.write, 1);
  ::dup2(err.write, 2);
  ::execv(program, args);
  ::_exit(127);
}

// Feeds stdin and drains stdout and stderr together, so that neither side
// blocks on a full pipe.
void exchange(int in, const std::string& stdinText, int out, int err, runResult& r) {
  size_t written = 0;
  if (stdinText.empty()) closeFd(in);
  while (out >= 0 || err >= 0) {
    // poll skips negative descriptors, so a closed stream keeps its slot. After EINTR no revents
    // are set, and the loop just polls again.
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    int* ends[2] = {&out, &err};
    std::string* sinks[2] = {&r.out, &r.err};
    for (int i = 0; i < 2; ++i) {
      if (*ends[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::read(*ends[i], buf, sizeof buf);
      if (n > 0) sinks[i]->append(buf, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR)) closeFd(*ends[i]);
    }
    if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(in, stdinText.data() + written, stdinText.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A failed write, such as EPIPE when the child has closed its input, ends the feeding;
      // draining goes on.
      if (n < 0 || written == stdinText.size()) closeFd(in);
    }
  }
  closeFd(in);
}

}  // namespace

runResult runProcess(const std::string& dir, const std::string& program,
                     const std::vector<std::string>& argv, const std::string& stdinText) {
  ::signal(SIGPIPE, SIG_IGN);  // a child may leave its stdin unread
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pipePair in = makePipe(), out = makePipe(), err = makePipe();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) execChild(dir.c_str(), program.c_str(), args.data(), in, out, err);
  // If the parent kept a write end of out or err, read would never report the end and exchange
  // would not return.
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  runResult r;
  exchange(in.write, stdinText, out.read, err.read, r);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

void linkFile(const std::string& target, const std::string& name) {
  std::filesystem::create_symlink(target, name);
}
