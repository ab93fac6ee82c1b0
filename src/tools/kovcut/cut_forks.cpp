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

// A child as the parent sees it: its key line comes first, then (once the
// parent has answered it) its result, then the end of the pipe.
struct Child {
    uint64_t cycle = 0;
    int from = -1;  // the child's key line, then its result
    int to = -1;    // the answer to its key; closed once sent
    std::string received;
    std::optional<std::string> key;  // once its line is in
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

std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The parent answers its children's keys while its own run goes on (at
// every checkpoint) and while it waits for a free job: a child never holds
// the run up. A key that a running child is working out makes the asker
// wait for that child's answer, so that equal work is still done once.
class Forks {
  public:
    explicit Forks(unsigned jobs) : jobs_(jobs == 0 ? 1 : jobs) {}

    // In the parent: forks a child for `cycle`. Returns true in the child.
    bool fork_at(uint64_t cycle) {
        serve(false);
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
            for (const auto& [other, child] : children_) {
                close(child.from);
                if (child.to >= 0) close(child.to);
            }
            children_.clear();
            to_parent_ = up[1];
            from_parent_ = down[0];
            return true;
        }
        close(up[1]);
        close(down[0]);
        children_[pid] = {cycle, up[0], down[1], {}, std::nullopt};
        while (children_.size() >= jobs_) serve(true);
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
        while (!children_.empty()) serve(true);
    }

    std::map<uint64_t, std::string>& lines() { return lines_; }
    bool failed() const { return failed_; }

  private:
    // Takes in what the children have sent; with `wait`, blocks until at
    // least one has sent something.
    void serve(bool wait) {
        if (children_.empty()) return;
        std::vector<pollfd> fds;
        std::vector<pid_t> pids;
        for (const auto& [pid, child] : children_) {
            fds.push_back({child.from, POLLIN, 0});
            pids.push_back(pid);
        }
        int ready = 0;
        while ((ready = poll(fds.data(), fds.size(), wait ? -1 : 0)) < 0)
            if (errno != EINTR) throw CampaignError("lost the cuts' processes");
        for (size_t i = 0; i < fds.size() && ready > 0; ++i)
            if (fds[i].revents != 0) take_in(pids[i]);
    }

    void take_in(pid_t pid) {
        Child& child = children_.at(pid);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(child.from, buffer, sizeof buffer)) < 0)
            if (errno != EINTR) break;
        if (got > 0) {
            child.received.append(buffer, static_cast<size_t>(got));
            if (!child.key) {
                const size_t end = child.received.find('\n');
                if (end == std::string::npos) return;
                child.key = child.received.substr(0, end);
                child.received.erase(0, end + 1);
                answer(pid, child);
            }
            return;
        }
        finish(pid);
    }

    void answer(pid_t pid, Child& child) {
        if (const auto known = memo_.find(*child.key); known != memo_.end()) {
            send(child, "=" + known->second);
        } else if (const auto working = working_.find(*child.key); working != working_.end()) {
            waiting_[*child.key].push_back(pid);
        } else {
            working_[*child.key] = pid;
            send(child, "-");
        }
    }

    static void send(Child& child, const std::string& answer) {
        write_all(child.to, answer + "\n");
        close(child.to);
        child.to = -1;
    }

    // The child's pipe ended: its result is in, or it failed.
    void finish(pid_t pid) {
        Child child = children_.at(pid);
        children_.erase(pid);
        close(child.from);
        if (child.to >= 0) close(child.to);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) throw CampaignError("lost a cut's process");
        const std::string& text = child.received;
        const size_t end = text.find('\n');
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && child.key &&
                        end != std::string::npos && end + 1 < text.size();
        std::optional<std::string> memo;
        if (ok) {
            if (text[0] == '=') memo = text.substr(1, end - 1);
            lines_[child.cycle] = text.substr(end + 1);
        } else {
            failed_ = true;
        }
        if (!child.key) return;
        const auto working = working_.find(*child.key);
        if (working == working_.end() || working->second != pid) return;
        working_.erase(working);
        if (memo) memo_[*child.key] = *memo;
        // Those who waited for this key: the answer, or (when the child
        // failed or left none) the first of them works it out.
        std::vector<pid_t> waiters = std::move(waiting_[*child.key]);
        waiting_.erase(*child.key);
        for (pid_t waiter : waiters) {
            const auto found = children_.find(waiter);
            if (found == children_.end()) continue;  // it failed while it waited
            Child& other = found->second;
            if (memo) {
                send(other, "=" + *memo);
            } else {
                answer(waiter, other);
            }
        }
    }

    unsigned jobs_;
    std::map<pid_t, Child> children_;
    std::map<uint64_t, std::string> lines_;
    std::map<std::string, std::string> memo_;
    std::map<std::string, pid_t> working_;  // the child that works a key out
    std::map<std::string, std::vector<pid_t>> waiting_;
    bool failed_ = false;
    int to_parent_ = -1, from_parent_ = -1;  // in a child
};

}  // namespace

std::map<uint64_t, std::string> run_forked(sim::SessionSetup setup,
                                           const sim::ProgramRunner& runner,
                                           const std::vector<uint64_t>& cycles, unsigned jobs,
                                           const std::function<void()>& before_fork,
                                           const CutInChild& in_child) {
    Forks forks(jobs);
    uint64_t child_cycle = 0;  // set in a child: the cycle its power fails at
    const auto prepare = setup.prepare;
    setup.prepare = [&](sim::Pc& pc) {
        if (prepare) prepare(pc);
        pc.set_checkpoints(cycles, [&](uint64_t cycle) {
            if (before_fork) before_fork();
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
