#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvane {

/// What the folder chooser shows. All texts are already translated.
struct FolderChooserOptions {
    std::string title;
    std::string message;
    std::string prompt; ///< the confirm button
    bool canCreateFolders = false;
    std::optional<std::string> startDirectory;
};

/// What a file chooser shows. All texts are already translated.
struct FileChooserOptions {
    std::string title;
    std::string message;
    std::string prompt; ///< the confirm button
    /// The file-name extensions offered, without the dot ("xmp"); empty offers every file.
    std::vector<std::string> extensions;
    /// The file name a save chooser proposes.
    std::string suggestedName;
};

/// A question with a confirming and a cancelling button, in warning style. Texts translated.
struct ConfirmationOptions {
    std::string message;
    std::string informativeText;
    std::string confirmButton;
    std::string cancelButton;
};

/// The window system's services the model asks for. The application installs the Qt
/// implementations (Norvane/platform); tests install fakes. Main thread only.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    /// Runs a modal folder chooser; the chosen folder's path, or nullopt when cancelled. The
    /// chooser itself records the last directory under "NSNavLastRootDirectory" after each
    /// confirmed choice.
    virtual std::optional<std::string> chooseFolder(const FolderChooserOptions& options) = 0;
    /// Puts a text on the clipboard.
    virtual void copyTextToClipboard(const std::string& text) = 0;
    /// Shows the files selected in the file manager; never blocks.
    virtual void revealInFileManager(const std::vector<std::string>& paths) = 0;
    /// Opens a folder in the file manager; never blocks. False when no file manager (nor a
    /// launcher that starts one) could be reached, so that the caller can tell the user.
    virtual bool openInFileManager(const std::string& folder) = 0;
    /// A modal window (a dialog, a chooser) is up.
    virtual bool hasModalWindow() const = 0;
    /// The keyboard focus is in a text field or text editor.
    virtual bool isTextInputFocused() const = 0;

    // The choosers and the question of the views. Each runs modally; the defaults answer as a
    // user who cancels.

    /// Existing files to open, in the chooser's order; empty when cancelled.
    virtual std::vector<std::string> chooseFilesToOpen(const FileChooserOptions&) { return {}; }
    /// The path to save to; nullopt when cancelled.
    virtual std::optional<std::string> chooseFileToSave(const FileChooserOptions&)
    {
        return std::nullopt;
    }
    /// True when the confirming button was chosen.
    virtual bool confirm(const ConfirmationOptions&) { return false; }
};

/// Answers every question with "nothing": no folder chosen, no modal window, no text focus.
class NullPlatformServices final : public PlatformServices {
public:
    std::optional<std::string> chooseFolder(const FolderChooserOptions&) override
    {
        return std::nullopt;
    }
    void copyTextToClipboard(const std::string&) override { }
    void revealInFileManager(const std::vector<std::string>&) override { }
    bool openInFileManager(const std::string&) override { return false; }
    bool hasModalWindow() const override { return false; }
    bool isTextInputFocused() const override { return false; }
};

} // namespace norvane
