#include "cut_forks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "campaign.h"

namespace kovcut {

namespace {

struct Child {
    uint64_t cycle = 0;
    int pipe = -1;  // read end: one ready byte, then the result line
};

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

class Forks {
  public:
    explicit Forks(unsigned jobs) : jobs_(jobs == 0 ? 1 : jobs) {}

    // In the parent: forks a child for `cycle`. Returns true in the child.
    bool fork_at(uint64_t cycle) {
        int fds[2];
        if (pipe(fds) != 0) throw CampaignError("cannot make a pipe");
        // What the parent buffered must not be written twice.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) throw CampaignError("cannot start a cut's process");
        if (pid == 0) {
            close(fds[0]);
            for (const auto& [other, child] : children_) close(child.pipe);
            result_fd_ = fds[1];
            return true;
        }
        close(fds[1]);
        children_[pid] = {cycle, fds[0]};
        // The child reads the drive before the parent's run may change it.
        char ready = 0;
        while (read(fds[0], &ready, 1) < 0 && errno == EINTR) {
        }
        (void)ready;
        while (children_.size() >= jobs_) reap_one();
        return false;
    }

    // In a child: sends the ready byte.
    void release() {
        if (!released_) write_all(result_fd_, ".");
        released_ = true;
    }

    [[noreturn]] void child_done(const std::string& line) {
        release();
        const bool sent = write_all(result_fd_, line);
        close(result_fd_);
        _exit(sent ? 0 : 1);
    }

    void reap_all() {
        while (!children_.empty()) reap_one();
    }

    std::map<uint64_t, std::string>& lines() { return lines_; }
    bool failed() const { return failed_; }

  private:
    void reap_one() {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) return;
            throw CampaignError("lost a cut's process");
        }
        const auto found = children_.find(pid);
        if (found == children_.end()) return;
        std::string text = read_all(found->second.pipe);
        close(found->second.pipe);
        // The ready byte was read at the fork.
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty();
        if (ok)
            lines_[found->second.cycle] = text;
        else
            failed_ = true;
        children_.erase(found);
    }

    unsigned jobs_;
    std::map<pid_t, Child> children_;
    std::map<uint64_t, std::string> lines_;
    bool failed_ = false;
    int result_fd_ = -1;
    bool released_ = false;
};

}  // namespace

std::map<uint64_t, std::string> run_forked(sim::SessionSetup setup,
                                           const sim::ProgramRunner& runner,
                                           const std::vector<uint64_t>& cycles, unsigned jobs,
                                           const CutInChild& in_child) {
    Forks forks(jobs);
    uint64_t child_cycle = 0;  // set in a child: the cycle its power fails at
    const auto prepare = setup.prepare;
    setup.prepare = [&](sim::Pc& pc) {
        if (prepare) prepare(pc);
        pc.set_checkpoints(cycles, [&](uint64_t cycle) {
            if (!forks.fork_at(cycle)) return false;
            child_cycle = cycle;
            return true;
        });
    };
    sim::SessionResult result;
    try {
        result = sim::run_session(setup, runner);
    } catch (const std::exception& e) {
        if (child_cycle != 0) {
            std::fprintf(stderr, "kovcut: the cut at bus cycle %llu: %s\n",
                         static_cast<unsigned long long>(child_cycle), e.what());
            _exit(1);
        }
        forks.reap_all();
        throw;
    } catch (...) {
        if (child_cycle != 0) _exit(1);
        forks.reap_all();
        throw;
    }
    if (child_cycle != 0) {
        // The child: never back into the campaign, whose objects (the drive
        // folder among them) are the parent's.
        try {
            forks.child_done(in_child(child_cycle, result, [&forks] { forks.release(); }));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kovcut: the cut at bus cycle %llu: %s\n",
                         static_cast<unsigned long long>(child_cycle), e.what());
        } catch (...) {
        }
        _exit(1);
    }
    forks.reap_all();
    if (forks.failed()) throw CampaignError("a cut's process failed");
    return std::move(forks.lines());
}

}  // namespace kovcut
