// Mornel as the program runs it: on the standard output, with real pauses and the console's
// "pause" at the end.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "samples/mornel/mornel.h"

#if defined(_WIN32)
#include <cstdlib>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

class ProgramConsole : public MornelConsole {
  public:
    std::FILE* Out() override { return stdout; }

    void Wait(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Waits for one key like the console's "pause". Without a terminal there is no one to
    // press a key, so the program goes on at once.
    void Pause() override {
        std::fflush(stdout);
#if defined(_WIN32)
        std::system("pause");
#else
        std::fputs("Press any key to continue . . . ", stdout);
        std::fflush(stdout);
        if (isatty(STDIN_FILENO)) {
            termios saved{};
            if (tcgetattr(STDIN_FILENO, &saved) == 0) {
                termios raw = saved;
                raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
                raw.c_cc[VMIN] = 1;
                raw.c_cc[VTIME] = 0;
                tcsetattr(STDIN_FILENO, TCSANOW, &raw);
                char key = 0;
                [[maybe_unused]] ssize_t got = read(STDIN_FILENO, &key, 1);
                tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            }
        }
        std::fputs("\n", stdout);
        std::fflush(stdout);
#endif
    }
};

}  // namespace

int main() {
    ProgramConsole console;
    return MornelRun(console);
}
