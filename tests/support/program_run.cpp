/*
 * Gives each test a temporary folder that is deleted with it, and runs a program under posix_spawn
 * with a chosen EAPI_ROOT. Standard output is collected through a pipe and standard error through
 * a file. RunProgram reads the pipe to its end before waiting for the child, and reads the error
 * file only afterwards, so that file is complete when it is read.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

TempRoot::TempRoot(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX in place; on failure path_ stays empty, which the destructor
    // checks before removing anything.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempRoot::~TempRoot() {
    std::error_code ignored;
    if (!path_.empty()) {
        // The error_code overload keeps a removal failure from throwing out of the destructor.
        fs::remove_all(path_, ignored);
    }
}

std::vector<char*> SpawnList(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) {
        list.push_back(s.data());
    }
    // posix_spawn finds the end of argv and envp by this null entry.
    list.push_back(nullptr);
    return list;
}

RunResult RunProgram(const char* path, std::vector<std::string> args, const fs::path& root,
                     const fs::path& errFile) {
    RunResult result;
    const fs::path errPath = errFile.empty() ? root / "program.stderr" : errFile;
    int outPipe[2];
    if (pipe(outPipe) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, outPipe[1]);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        // Every inherited EAPI_ROOT entry is dropped, so the child sees exactly the one added
        // next.
        if (std::string(*e).rfind("EAPI_ROOT=", 0) != 0) {
            envStrings.emplace_back(*e);
        }
    }
    envStrings.push_back("EAPI_ROOT=" + root.string());
    std::vector<char*> envp = SpawnList(envStrings);
    std::string program = path;
    // The program path becomes argv[0].
    args.insert(args.begin(), program);
    std::vector<char*> argv = SpawnList(args);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or the read loop below would never see end of file.
    close(outPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        return result;
    }
    result.started = true;
    std::array<char, 4096> chunk;
    ssize_t got = 0;
    while ((got = read(outPipe[0], chunk.data(), chunk.size())) > 0) {
        result.out.append(chunk.data(), static_cast<size_t>(got));
    }
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // A child killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (FILE* f = std::fopen(errPath.c_str(), "r")) {
        while ((got = static_cast<ssize_t>(std::fread(chunk.data(), 1, chunk.size(), f))) > 0) {
            result.err.append(chunk.data(), static_cast<size_t>(got));
        }
        std::fclose(f);
    }
    return result;
}

}  // namespace testing_support
