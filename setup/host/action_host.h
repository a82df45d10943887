// Runs the installer actions outside an installer, on this machine's services: the program
// hands the action the CustomActionData it was given, and the action's debug channel goes to
// standard output, line by line.
#pragma once

#include <string>

#include "platform/linux/backends.h"
#include "platform/services.h"

namespace setup_host {

class ActionHost : public platform::Ui {
  public:
    // Puts this host's installer and debug channel into the process's services until it
    // goes away.
    ActionHost();
    ~ActionHost() override;
    ActionHost(const ActionHost&) = delete;
    ActionHost& operator=(const ActionHost&) = delete;

    void SetCustomActionData(const std::string& value);

    int ShowMessage(const char* text, const char* caption, uint32_t flags) override;
    void DebugOutput(const char* text) override;

    // The handle of the running installation the actions are given.
    static constexpr platform::InstallHandle kInstall = 1;

  private:
    platform::UserServices saved_;
    platform::linux_backend::LinuxInstaller installer_;
};

}  // namespace setup_host
