#pragma once

#include <memory>
#include <string>
#include <vector>

namespace norvane {

class AppModel;
class MainWindow;
class MemoryTrimmer;
class ModelRuntime;

/// The application: sets up Qt (Fusion style, the interface font, the palette of the stored
/// appearance), owns the one AppModel for the life of the process with the Qt runtime and
/// platform services, and shows the main window; freed picture memory is given back to the
/// system when the preview has been quiet for a moment (MemoryTrimmer). A pending delayed save is
/// written when the application is about to quit. Make it after the QApplication. Main thread.
class NorvaneApp {
public:
    /// `arguments` are the process arguments as given, program path first, taken before Qt
    /// removed its own options.
    explicit NorvaneApp(std::vector<std::string> arguments);
    ~NorvaneApp();

    AppModel& model() const { return *m_model; }
    MainWindow& window() const { return *m_window; }

    /// Runs the whole application: creates the QApplication, the app and its window, and the
    /// event loop. Returns the exit code.
    static int main(int argc, char** argv);

private:
    /// Kept past the model, so that the last job, even one a decode started after the model
    /// went, ends before the runtime does, and the runtime ends on this thread.
    std::shared_ptr<ModelRuntime> m_runtime;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MemoryTrimmer> m_trimmer;
};

} // namespace norvane
