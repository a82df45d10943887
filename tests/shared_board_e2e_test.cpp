// Several programs on one simulated board, as users run them: each a process of its own with
// the library loaded, taking its calls one at a time from the test, so the test chooses how
// their initialisations, writes and commits interleave. No program undoes another's commit,
// and a program with several threads gets back what each thread wrote.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kSimInstallPath;
using testing_support::kSourceDir;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempRoot;

#if defined(LIB_USER_PATH) && defined(VELMAR_PATH)
constexpr const char* kLibUser = LIB_USER_PATH;
constexpr const char* kVelmar = VELMAR_PATH;
#else
constexpr const char* kLibUser = nullptr;
constexpr const char* kVelmar = nullptr;
#endif

constexpr const char* kSuccess = "0x00000000";

// A program holding the library, answering one line for each call it is given.
class Session {
  public:
    explicit Session(const fs::path& root) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            ::setenv("EAPI_ROOT", root.c_str(), 1);
            ::execl(kLibUser, kLibUser, kVelmar, "session", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
        // Unbuffered, so that a line not yet taken is still in the pipe for poll to see.
        std::setvbuf(from_, nullptr, _IONBF, 0);
    }
    ~Session() {
        if (to_ != nullptr) {
            std::fclose(to_);  // end of its input: it ends
        }
        if (from_ != nullptr) {
            std::fclose(from_);
        }
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends a call without waiting for its answer.
    void Send(const std::string& call) {
        std::fprintf(to_, "%s\n", call.c_str());
        std::fflush(to_);
        ++pending_;
    }
    // The answers to the calls sent so far, oldest first (each within 10 s).
    std::vector<std::string> Answers() {
        std::vector<std::string> answers;
        for (; pending_ > 0; --pending_) {
            pollfd ready{::fileno(from_), POLLIN, 0};
            char line[64];
            if (::poll(&ready, 1, 10000) != 1 || std::fgets(line, sizeof line, from_) == nullptr) {
                answers.emplace_back("no answer");
                continue;
            }
            answers.emplace_back(std::string(line).substr(0, std::string(line).find('\n')));
        }
        return answers;
    }

  private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    int pending_ = 0;
};

class SharedBoardPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kLibUser == nullptr || kSimInstallPath == nullptr || !fs::exists(kSimInstallPath)) {
            GTEST_SKIP() << "the library's test host is not built in this configuration";
        }
        const RunResult install = RunProgram(
            kSimInstallPath, {std::string(kSourceDir) + "/sim/boards/default.json"}, root_.path());
        ASSERT_EQ(install.exitCode, 0) << install.err;
    }

    TempRoot root_{"shared-board"};
};

// One step: a program and its call. A step is sent at once; its answer is taken when that
// program gets its next call, so that calls of different programs overlap (an initialisation
// of one while another commits).
struct Step {
    char program;
    const char* call;
};

struct Interleaving {
    const char* name;
    std::vector<Step> steps;
};

// Each program writes its own byte of the standard area and commits it; whatever the order,
// every commit is reported done and every byte is there afterwards.
TEST_F(SharedBoardPrograms, NoProgramUndoesAnothersCommit) {
    const std::map<char, std::string> writes = {
        {'A', "write 10 a1"}, {'B', "write 11 b2"}, {'C', "write 12 c3"}};
    const Interleaving orders[] = {
        {"an initialisation between a write and its commit",
         {{'A', "init"}, {'A', "write 10 a1"}, {'B', "init"}, {'B', "uninit"}, {'A', "uninit"}}},
        {"an initialisation while a commit runs",
         {{'A', "init"},
          {'A', "write 10 a1"},
          {'B', "init"},
          {'A', "uninit"},
          {'B', "write 11 b2"},
          {'B', "uninit"}}},
        {"three programs, writes before every initialisation",
         {{'A', "init"},
          {'B', "init"},
          {'A', "write 10 a1"},
          {'C', "init"},
          {'B', "write 11 b2"},
          {'C', "write 12 c3"},
          {'C', "uninit"},
          {'A', "uninit"},
          {'B', "uninit"}}},
        {"commits at once",
         {{'A', "init"},
          {'B', "init"},
          {'C', "init"},
          {'A', "write 10 a1"},
          {'B', "write 11 b2"},
          {'C', "write 12 c3"},
          {'B', "uninit"},
          {'A', "uninit"},
          {'C', "uninit"}}},
    };
    for (const Interleaving& order : orders) {
        SCOPED_TRACE(order.name);
        std::map<char, std::unique_ptr<Session>> programs;
        std::map<char, std::vector<std::string>> answers;
        std::map<char, bool> wrote;
        for (const Step& step : order.steps) {
            auto& program = programs[step.program];
            if (program == nullptr) {
                program = std::make_unique<Session>(root_.path());
            }
            for (const std::string& answer : program->Answers()) {
                answers[step.program].push_back(answer);
            }
            program->Send(step.call);
            wrote[step.program] = wrote[step.program] || writes.at(step.program) == step.call;
        }
        for (auto& [name, program] : programs) {
            for (const std::string& answer : program->Answers()) {
                answers[name].push_back(answer);
            }
            for (const std::string& answer : answers[name]) {
                EXPECT_EQ(answer, kSuccess) << name;  // every commit reported done was done
            }
        }
        programs.clear();

        Session reader(root_.path());
        reader.Send("init");
        for (const auto& [name, write] : writes) {
            reader.Send("read " + write.substr(6, 2));
        }
        reader.Send("uninit");
        const std::vector<std::string> read = reader.Answers();
        ASSERT_EQ(read.size(), 5u);
        size_t i = 1;
        for (const auto& [name, write] : writes) {
            std::string byte = write.substr(9, 2);  // "write 10 a1" -> "a1"
            for (char& c : byte) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            const std::string expected = std::string(kSuccess) + " " + (wrote[name] ? byte : "00");
            EXPECT_EQ(read[i++], expected) << name;
        }
        // The next order starts from a cleared area.
        Session clearer(root_.path());
        clearer.Send("init");
        for (const auto& [name, write] : writes) {
            clearer.Send("write " + write.substr(6, 2) + " 00");
        }
        clearer.Send("uninit");
        for (const std::string& answer : clearer.Answers()) {
            ASSERT_EQ(answer, kSuccess);
        }
    }
}

// A program with several threads calling at once (storage writes and read-backs of each
// thread's own bytes, I2C probes of a device that is there): every call does what it says.
TEST_F(SharedBoardPrograms, ThreadsOfOneProgramDoNotCorruptEachOthersCalls) {
    const RunResult run = RunProgram(kLibUser, {kVelmar, "threads"}, root_.path());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

}  // namespace
