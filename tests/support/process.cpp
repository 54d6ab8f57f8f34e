// Child processes: posix_spawnp, or fork where the child must die with us;
// a command's output through a pipe.
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "support/wait.h"

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace xtest {

// "NAME=value" sets or replaces a variable, and a bare "NAME" removes it. If a name comes twice,
// the later change wins.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    const auto eq = change.find('=');
    // The "=" keeps a change of PATH from also removing a variable such as PATH_EXTRA.
    const std::string prefix = change.substr(0, eq) + "=";
    std::erase_if(env, [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    if (eq != std::string::npos) env.push_back(change);
  }
  return env;
}

namespace {

// argv and the environment as exec takes them, valid while this lives.
struct ExecArgs {
  ExecArgs(const std::vector<std::string>& argv, const std::vector<std::string>& env)
      : envStrings(Environment(env)) {
    if (argv.empty()) throw std::invalid_argument("no program to start");
    // Points into the caller's strings, so `argv` must outlive this object.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken only when envStrings is complete, since adding to it could move the strings.
    for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  std::vector<std::string> envStrings;
  std::vector<char*> args, envp;
};

// posix_spawnp with `actions`, which it destroys.
pid_t Spawn(const ExecArgs& exec, posix_spawn_file_actions_t* actions) {
  pid_t pid = -1;
  // The error comes back as the result, not in errno. The actions are destroyed before the throw,
  // so both outcomes release them.
  const int rc = posix_spawnp(&pid, exec.args[0], actions, nullptr, exec.args.data(), exec.envp.data());
  posix_spawn_file_actions_destroy(actions);
  if (rc != 0) throw std::runtime_error(std::string("cannot start ") + exec.args[0]);
  return pid;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& stderrPath, bool endWithParent, int stdioFd) {
  // Built before the fork, because allocating memory in the child is not async-signal-safe.
  const ExecArgs exec(argv, env);
  if (endWithParent) {
    // posix_spawn cannot ask for the parent-death signal: fork, and only
    // async-signal-safe calls in the child.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a server then removes its lock file and socket
      // Had the parent died before prctl took effect, no signal would come and the child would
      // stay behind.
      if (getppid() != parent) _exit(127);  // the parent went before prctl
      if (!stderrPath.empty()) {
        const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
      }
      if (stdioFd >= 0 && (dup2(stdioFd, 0) < 0 || dup2(stdioFd, 1) < 0)) _exit(127);
      execvpe(exec.args[0], exec.args.data(), exec.envp.data());
      // Reached only if exec failed. The caller sees this as exit code 127 from Wait, while the
      // spawn path below throws.
      _exit(127);
    }
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // One descriptor serves as both input and output, so it has to be open both ways, like a socket.
  if (stdioFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdioFd, 0);
    posix_spawn_file_actions_adddup2(&actions, stdioFd, 1);
  }
  pid_ = Spawn(exec, &actions);
}

// The child held so far goes to `o` and is killed when `o` is destroyed, at once if it is a
// temporary.
Process& Process::operator=(Process&& o) noexcept {
  std::swap(pid_, o.pid_);
  return *this;
}

Process::~Process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Reaps the child, which would otherwise stay a zombie; after SIGKILL the wait is short.
    waitpid(pid_, nullptr, 0);
  }
}

// The exit code, or the negated signal: -9 after SIGKILL. Empty on a timeout, when the child is
// still held and can be waited for again.
std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  const bool done = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  if (!done) return std::nullopt;
  // Once reaped, the id may go to another process, so neither Kill nor the destructor may use it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Only sends the signal; Wait or the destructor still has to reap the child.
void Process::Kill(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* code) {
  const ExecArgs exec(argv, env);
  int fds[2];
  // Both ends close at exec; the copy the child gets as descriptor 1 does not carry the flag and
  // stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t pid = -1;
  try {
    pid = Spawn(exec, &actions);
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  // While this end stays open, the read below never reaches the end of the output.
  close(fds[1]);
  std::string out;
  char buf[65536];
  // Read to the end before waiting: a child with more output than the pipe holds would block, and
  // waiting first would never return.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) out.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal gives -1 here, whichever signal it was.
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace xtest
