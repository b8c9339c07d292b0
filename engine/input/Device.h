#pragma once
// The device the game runs on: its model name and the user-interface mode the platform reports, and the
// television test that the input layer and the player's controls use to choose between pad or remote
// handling and touch handling. One per engine; the desktop app sets the UI mode at start (television
// when no touch device is present), tests set both values directly.
#include <optional>
#include <string>

#include "engine/core/Engine.h"

namespace engine {

/// The platform's user-interface modes; only Television changes what the game does.
enum class UiMode : int { Undefined, Normal, Desk, Car, Television, Appliance, Watch, VrHeadset };

class Device : public EngineSystem {
public:
    /// The device of the current engine.
    static Device& get();

    /// True when the model name contains "ATF", or else when the UI mode is Television. Decided at the
    /// first call and kept: later changes of model or mode change nothing until `resetTelevisionTest`.
    static bool DoesNotHaveTouch();

    /// The machine's product name (DMI), "PC" when the machine gives none; read once, at first use.
    const std::string& modelName();
    /// Replaces the model name (tests, horde-sim); the television test still keeps its first answer.
    void setModelName(std::string name) { modelName_ = std::move(name); }

    UiMode uiMode() const { return uiMode_; }   ///< Normal unless set.
    void setUiMode(UiMode mode) { uiMode_ = mode; }

    /// Forgets the television test's answer, so the next call decides again from the current values.
    void resetTelevisionTest() { television_.reset(); }

    /// Where the machine's product name is read from; tests point it at a file of their own.
    void setProductNameFile(std::string path) { productNameFile_ = std::move(path); modelName_.reset(); }

private:
    bool televisionTest();

    std::optional<std::string> modelName_;
    UiMode uiMode_ = UiMode::Normal;
    std::optional<bool> television_;
    std::string productNameFile_ = "/sys/devices/virtual/dmi/id/product_name";
};

}  // namespace engine
