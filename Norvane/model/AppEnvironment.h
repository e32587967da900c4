#pragma once

#include "ModelRuntime.h"
#include "ModelServices.h"
#include "PlatformServices.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

class UserDefaults;

/// Where the three stores keep their files; nullopt places a store at its default file in the
/// application's support folder.
struct StoreLocations {
    std::optional<std::string> catalog;
    std::optional<std::string> presets;
    std::optional<std::string> luminance;
};

/// Everything the model is given at construction instead of reaching for it itself.
struct AppEnvironment {
    /// Required: hops to the main thread, background jobs, timers, clock.
    std::shared_ptr<ModelRuntime> runtime;
    /// The window system's services; none answers "nothing" to everything.
    std::shared_ptr<PlatformServices> platform;
    /// The settings store of the model and of the views on it; none means
    /// UserDefaults::standard(). Must outlive the model.
    UserDefaults* defaults = nullptr;
    StoreLocations stores;
    /// The process arguments, program path first, taken before Qt removes its own options.
    std::vector<std::string> arguments;
    ModelServices services = ModelServices::standard();
};

} // namespace norvane
