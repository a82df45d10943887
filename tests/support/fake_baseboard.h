// A stand-in for the base-board management query: answers each property with a scripted list
// of result objects, or fails the whole query, and counts the queries.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace testing_support {

class FakeBaseBoard : public platform::BaseBoard {
  public:
    using Object = platform::BaseBoard::Object;

    // Objects returned per property name; a property not listed returns no object.
    std::map<std::string, std::vector<Object>> answers;
    // When set, every query fails (no locator, no service, no rights).
    bool failQuery = false;
    std::vector<std::string> queries;
    int comInits = 0;
    int comUninits = 0;

    void ComInitialize() override { ++comInits; }
    void ComUninitialize() override { ++comUninits; }
    bool QueryProperty(const char* property, std::vector<Object>* objects) override {
        queries.emplace_back(property);
        if (failQuery) {
            return false;
        }
        auto it = answers.find(property);
        *objects = it == answers.end() ? std::vector<Object>{} : it->second;
        return true;
    }

    // One object whose property holds text.
    static Object Text(const std::string& text) { return {platform::PropertyResult::kText, text}; }
    static Object Null() { return {platform::PropertyResult::kNull, ""}; }
    static Object Unreadable() { return {platform::PropertyResult::kUnreadable, ""}; }
};

}  // namespace testing_support
