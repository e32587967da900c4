#pragma once

#include "platform/Uuid.h"

#include <string>

namespace norvane {

/// A request for a modal alert. Both texts are ready to show (already translated). Every alert
/// gets a fresh id, so two alerts with the same texts are told apart. Plain value.
struct AppAlert {
    Uuid id = Uuid::random();
    std::string title;
    std::string message;

    AppAlert() = default;
    AppAlert(std::string alertTitle, std::string alertMessage)
        : title(std::move(alertTitle))
        , message(std::move(alertMessage))
    {
    }

    bool operator==(const AppAlert&) const = default;
};

} // namespace norvane

template <> struct std::hash<norvane::AppAlert> {
    std::size_t operator()(const norvane::AppAlert& alert) const noexcept
    {
        return std::hash<norvane::Uuid>()(alert.id);
    }
};
