#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// What a stand-in program recorded of its runs: one record a run, ending with 0x1e, its arguments each
// ending with 0x1f (the texts may hold quotes, newlines and shell syntax).
using Call = std::vector<std::string>;

inline std::vector<Call> readRecordedCalls(const std::string& log) {
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Call> found;
    std::string record;
    std::istringstream records(text.str());
    while (std::getline(records, record, '\x1e')) {
        Call call;
        std::string field;
        std::istringstream fields(record);
        while (std::getline(fields, field, '\x1f')) {
            call.push_back(field);
        }
        found.push_back(call);
    }
    return found;
}
