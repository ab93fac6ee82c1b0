/*
 * Forks a child into its own process group, logs its output, and polls every 10 ms until it exits
 * or the limit passes.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace dostest {

ChildResult run_child(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& log_file, std::chrono::seconds limit) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        setpgid(0, 0);
        int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = open("/dev/null", O_RDONLY);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        if (none >= 0) dup2(none, STDIN_FILENO);
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        execvp(args[0], args.data());
        // Reached only when execvp fails; _exit skips the exit handlers and stdio flushing
        // inherited from the parent, and the caller sees status 127.
        _exit(127);
    }
    // Set on both sides of the fork, so the group exists before kill(-pid) whichever process runs
    // first.
    setpgid(pid, pid);

    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
            return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // A negative pid signals the whole group; the blocking waitpid then reaps the child,
            // leaving no zombie.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timed_out = true;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace dostest
