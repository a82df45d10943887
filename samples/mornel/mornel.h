// Mornel's walk-through and what it needs of the console it runs in.
#pragma once

#include <cstdint>
#include <cstdio>

class MornelConsole {
  public:
    virtual ~MornelConsole() = default;
    // Where the walk-through prints.
    virtual std::FILE* Out() = 0;
    // A pause between two steps, for the user to see what the board did.
    virtual void Wait(uint32_t ms) = 0;
    // The console's "pause": its prompt, then one key press.
    virtual void Pause() = 0;
};

// Initialises the library, walks once through each family, un-initialises and pauses.
// Returns the program's exit code, always 0.
int MornelRun(MornelConsole& console);
