// The three board models the simulator can be: their names, their parameter tables
// with factory values, and which parameters the simulated stove takes its working
// values from.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace stovesim {

enum class Model { Solis = 1, Unda = 2, VentoDuct = 3 };

// Parameter number (as on the wire) -> raw value. Single-bit parameters that share one
// board value appear once, with their bits combined.
using ParameterSet = std::map<int, int>;

struct ModelInfo {
    Model model;
    const char *name; // as sent in the identification reply
    int statusGroups; // DEBUG01 .. DEBUGnn
    ParameterSet general; // factory values
    ParameterSet technical; // factory values
    // General parameter numbers the stove works from.
    int cochleaPower1; // auger ON time at power 1 (tenths of a second); +1 .. +4 for powers 2..5
    int depressurePower1; // extractor set at power 1; +1 .. +4 for powers 2..5
    int fanPower1; // room fan speed % at power 1 (0: the model has none)
};

const ModelInfo &modelInfo(Model model);
// "SOLIS", "UNDA", "VENTO-DUCT" (case-insensitive).
std::optional<Model> modelFromName(std::string_view name);

} // namespace stovesim
