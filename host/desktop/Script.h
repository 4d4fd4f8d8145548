#pragma once

#include <optional>
#include <string>
#include <vector>

// One line of an automation script, parsed.
struct ScriptCommand {
    enum class Kind {
        Frames,
        Wait,
        Tap,
        Drag,
        KeyBack,
        KeyPress, // key: the key's name as SDL names it
        Background,
        Foreground,
        Clock,
        Set,
        Get,
        Screenshot,
        Tree,
        Quit
    };
    Kind kind;
    int line = 0;
    int frames = 0;
    double seconds = 0;
    float points[4] = {0, 0, 0, 0}; // tap: a b; drag: a1 b1 a2 b2 (fractions of the visible area)
    long long clockSeconds = 0;
    std::string key;
    std::string value;
    // set: the value as parsed. An Int fits in an int, a Decimal in a float.
    enum class ValueType { Bool, Int, Decimal };
    ValueType valueType = ValueType::Bool;
    double number = 0;
    std::string file;
};

struct ScriptParse {
    std::vector<ScriptCommand> commands;
    std::string error; // "FILE:LINE: what was expected"; empty when the script is valid
};

ScriptParse parseScript(const std::string& text, const std::string& fileName);
ScriptParse loadScript(const std::string& path);
