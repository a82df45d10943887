// The kernel glue's registry key names: Sarnok asks for its configuration under a path that
// names the machine's hive already, the simulated board's glue for a service's parameters
// under a relative one; both must reach the same object-manager name.
#include <gtest/gtest.h>

#include <string>

#include "drivers/sarnok/tolmar.h"
#include "platform/nt/registry_path.h"

namespace {

std::string Built(const char* keyPath, size_t size = 128) {
    char out[256];
    EXPECT_LE(size, sizeof out);
    out[0] = 'x';
    return NtMachineKeyPath(keyPath, out, size) ? std::string(out)
                                                : "(too long) " + std::string(out);
}

TEST(NtMachineKeyPath, PrefixesOnlyWhatLacksTheHive) {
    struct Case {
        const char* keyPath;
        const char* expected;
    };
    const Case cases[] = {
        {"Software\\ZEP\\TOLMAR\\WDT", "\\Registry\\Machine\\Software\\ZEP\\TOLMAR\\WDT"},
        {"System\\CurrentControlSet\\Services\\TOLMAR\\Parameters",
         "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\TOLMAR\\Parameters"},
        {"\\Registry\\Machine\\Software\\ZEP\\TOLMAR\\DIO",
         "\\Registry\\Machine\\Software\\ZEP\\TOLMAR\\DIO"},
        {"\\REGISTRY\\MACHINE\\SOFTWARE", "\\REGISTRY\\MACHINE\\SOFTWARE"},
        // Not the machine's hive: a relative path below it, however it starts.
        {"\\Registry\\MachineX\\Software", "\\Registry\\Machine\\\\Registry\\MachineX\\Software"},
        {"", "\\Registry\\Machine\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Built(c.keyPath), c.expected) << c.keyPath;
    }
}

// Sarnok's configuration key with each of its subkeys opens its own key, never one below a
// doubled hive name.
TEST(NtMachineKeyPath, SarnokConfigurationKeyIsTakenAsItStands) {
    for (const char* subkey : {"HWMON", "WDT", "DIO"}) {
        const std::string key = std::string(sarnok::kConfigKey) + subkey;
        EXPECT_EQ(Built(key.c_str()), key);
    }
}

TEST(NtMachineKeyPath, ANameThatDoesNotFitIsRefusedWhole) {
    const char* key = "Software\\ZEP";  // 18 + 12 characters and the terminating zero
    EXPECT_EQ(Built(key, 31), "\\Registry\\Machine\\Software\\ZEP");
    EXPECT_EQ(Built(key, 30), "(too long) ");
    EXPECT_EQ(Built("\\Registry\\Machine\\Software", 26), "(too long) ");
    EXPECT_FALSE(NtMachineKeyPath(nullptr, nullptr, 0));
    char out[8] = "x";
    EXPECT_FALSE(NtMachineKeyPath(nullptr, out, sizeof out));
    EXPECT_EQ(out[0], '\0');
}

}  // namespace
