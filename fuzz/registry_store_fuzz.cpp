// The registry store's text: any file parses or is refused with a line number; what parses
// is written back in a form that reads back as the same hive, and the store file keeps it
// through a read-modify-write.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/linux/registry_store.h"
#include "platform/wintypes.h"

namespace {

using fuzzing::Finding;
using platform::linux_backend::FormatRegistryText;
using platform::linux_backend::NormaliseKeyPath;
using platform::linux_backend::ParseRegistryText;
using platform::linux_backend::RegistryImage;
using platform::linux_backend::RegistryStore;
using platform::linux_backend::RegValue;

// Every key is found under its own path, which is already in normal form.
void CheckKeys(const RegistryImage& image) {
    for (const auto& [folded, key] : image.Keys()) {
        std::string normalised;
        if (!NormaliseKeyPath(key.path.c_str(), &normalised) || normalised != key.path) {
            Finding("key \"" + key.path + "\" is not in normal form");
        }
        if (image.Find(key.path) != &key) {
            Finding("key \"" + key.path + "\" is not found under its path");
        }
        for (const std::string& subkey : image.Subkeys(key.path)) {
            const std::string path = key.path.empty() ? subkey : key.path + "\\" + subkey;
            if (image.Find(path) == nullptr) {
                Finding("subkey \"" + path + "\" is listed but not found");
            }
        }
    }
}

// What the store writes after an edit is what the edit made.
void CheckStore(const std::string& text, const std::string& formatted) {
    static RegistryStore store(fuzzing::ScratchFolder() + "/registry.reg");
    fuzzing::WriteWholeFile(store.Path(), text);
    std::shared_ptr<const RegistryImage> read;
    if (store.Read(&read) != win::kErrorSuccess || FormatRegistryText(*read) != formatted) {
        Finding("the store file does not read as its text parses");
    }
    const auto edit = [](RegistryImage& image) {
        RegValue value;
        value.name = "Written";
        value.type = win::kRegDword;
        value.data = {1, 2, 3, 4};
        image.Create("SOFTWARE\\ZEP\\FUZZ").SetValue(value);
        image.EraseTree("SOFTWARE\\ZEP\\FUZZ\\GONE");
        return win::kErrorSuccess;
    };
    RegistryImage expected = *read;
    edit(expected);
    if (store.Update(edit) != win::kErrorSuccess) {
        Finding("the store file cannot be updated");
    }
    if (store.Read(&read) != win::kErrorSuccess ||
        FormatRegistryText(*read) != FormatRegistryText(expected)) {
        Finding("the updated store file does not hold what the update made");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RegistryImage image;
    std::string error;
    if (!ParseRegistryText(text, &image, &error)) {
        if (error.rfind("line ", 0) != 0) {
            Finding("a refusal without its line: " + error);
        }
        return 0;
    }
    CheckKeys(image);
    const std::string formatted = FormatRegistryText(image);
    RegistryImage again;
    if (!ParseRegistryText(formatted, &again, &error)) {
        Finding("the store's own text does not parse: " + error);
    }
    if (FormatRegistryText(again) != formatted) {
        Finding("the store's own text reads back as another hive");
    }
    CheckStore(text, formatted);
    return 0;
}
