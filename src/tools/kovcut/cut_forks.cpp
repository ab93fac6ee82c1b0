#include "cut_forks.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "campaign.h"

namespace kovcut {

namespace {

struct Child {
    uint64_t cycle = 0;
    std::string key;
    int from = -1;  // the child's key line, then its result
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

// Up to and without the first newline, or to the end.
std::string read_line(int fd) {
    std::string text;
    char c = 0;
    for (;;) {
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || c == '\n') return text;
        text += c;
    }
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

std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

class Forks {
  public:
    explicit Forks(unsigned jobs) : jobs_(jobs == 0 ? 1 : jobs) {}

    // In the parent: forks a child for `cycle`. Returns true in the child.
    bool fork_at(uint64_t cycle) {
        int up[2], down[2];
        if (pipe(up) != 0) throw CampaignError("cannot make a pipe");
        if (pipe(down) != 0) {
            close(up[0]);
            close(up[1]);
            throw CampaignError("cannot make a pipe");
        }
        // What the parent buffered must not be written twice.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) throw CampaignError("cannot start a cut's process");
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            for (const auto& [other, child] : children_) close(child.from);
            to_parent_ = up[1];
            from_parent_ = down[0];
            return true;
        }
        close(up[1]);
        close(down[0]);
        // The child reads the drive before it asks, and the parent's run
        // goes on only then.
        const std::string key = read_line(up[0]);
        const auto known = memo_.find(key);
        write_all(down[1], known == memo_.end() ? "-\n" : "=" + known->second + "\n");
        close(down[1]);
        children_[pid] = {cycle, key, up[0]};
        while (children_.size() >= jobs_) reap_one();
        return false;
    }

    // In a child.
    std::optional<std::string> ask(const std::string& key) {
        write_all(to_parent_, one_line(key) + "\n");
        const std::string answer = read_line(from_parent_);
        close(from_parent_);
        if (!answer.empty() && answer[0] == '=') return answer.substr(1);
        return std::nullopt;
    }

    [[noreturn]] void child_done(const ChildResult& result) {
        const std::string memo = result.memo ? "=" + one_line(*result.memo) : "-";
        const bool sent = write_all(to_parent_, memo + "\n" + result.line);
        close(to_parent_);
        _exit(sent ? 0 : 1);
    }

    void reap_all() {
        while (!children_.empty()) reap_one();
    }

    std::map<uint64_t, std::string>& lines() { return lines_; }
    bool failed() const { return failed_; }

  private:
    // Waits for one child's result (it writes it whole and ends), then for
    // that child alone: no other child of the process is reaped here.
    void reap_one() {
        std::vector<pollfd> fds;
        for (const auto& [pid, child] : children_) fds.push_back({child.from, POLLIN, 0});
        while (poll(fds.data(), fds.size(), -1) < 0)
            if (errno != EINTR) throw CampaignError("lost the cuts' processes");
        auto found = children_.begin();
        for (size_t i = 0; i < fds.size(); ++i, ++found)
            if (fds[i].revents != 0) break;
        const std::string text = read_all(found->second.from);
        close(found->second.from);
        int status = 0;
        while (waitpid(found->first, &status, 0) < 0)
            if (errno != EINTR) throw CampaignError("lost a cut's process");
        const size_t end = text.find('\n');
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && end != std::string::npos &&
                        end + 1 < text.size();
        if (ok) {
            if (text[0] == '=') memo_[found->second.key] = text.substr(1, end - 1);
            lines_[found->second.cycle] = text.substr(end + 1);
        } else {
            failed_ = true;
        }
        children_.erase(found);
    }

    unsigned jobs_;
    std::map<pid_t, Child> children_;
    std::map<uint64_t, std::string> lines_;
    std::map<std::string, std::string> memo_;
    bool failed_ = false;
    int to_parent_ = -1, from_parent_ = -1;  // in a child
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
    const auto fail_in_child = [&](const char* what) {
        std::fprintf(stderr, "kovcut: the cut at bus cycle %llu: %s\n",
                     static_cast<unsigned long long>(child_cycle), what);
        _exit(1);
    };
    sim::SessionResult result;
    try {
        result = sim::run_session(setup, runner);
    } catch (const std::exception& e) {
        if (child_cycle != 0) fail_in_child(e.what());
        forks.reap_all();
        throw;
    } catch (...) {
        if (child_cycle != 0) fail_in_child("failed");
        forks.reap_all();
        throw;
    }
    if (child_cycle != 0) {
        // The child: never back into the campaign, whose objects (the drive
        // folder among them) are the parent's.
        try {
            forks.child_done(in_child(child_cycle, result,
                                      [&forks](const std::string& key) { return forks.ask(key); }));
        } catch (const std::exception& e) {
            fail_in_child(e.what());
        } catch (...) {
            fail_in_child("failed");
        }
    }
    forks.reap_all();
    if (forks.failed()) throw CampaignError("a cut's process failed");
    return std::move(forks.lines());
}

}  // namespace kovcut
