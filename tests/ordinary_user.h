// Running part of a test as an ordinary user: as the superuser every file may be
// written, so refusals of read-only files and directories could not be seen.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace vell_test {

constexpr uid_t kNobody = 65534;

// Failures gathered as text, so that they can come back from another process.
class Failures {
public:
    void Expect(bool ok, const std::string& what) {
        if (!ok) text_ += what + "\n";
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Runs `body` in this process, or in a child process of user nobody when this one is the
// superuser; answers the failures it found.
inline std::string AsOrdinaryUser(const std::function<std::string()>& body) {
    if (geteuid() != 0) return body();
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe\n";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::string text;
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            text = "cannot become an ordinary user\n";
        else
            text = body();
        if (write(pipeFds[1], text.data(), text.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "the ordinary user's run died\n";
    return text;
}

}  // namespace vell_test
