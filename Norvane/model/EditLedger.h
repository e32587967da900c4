#pragma once

#include "model/PhotoEdit.h"
#include "store/CatalogWriter.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace norvane {

/// The stored edits and the photos taken out of the library, changed only through here, so that
/// every change is written down as it is made: which entries the next save hands over, and what
/// each entry held when the open undo step began. A save and an undo step then cost what changed
/// rather than the size of the catalog, and no road that changes an edit can leave it unsaved.
/// Plain value; main thread only (its owner's).
class EditLedger {
public:
    using Edits = std::unordered_map<std::string, PhotoEdit>;
    /// Entry → its edit before (none: it had no entry).
    using EditsBefore = std::unordered_map<std::string, std::optional<PhotoEdit>>;

    EditLedger() = default;
    /// The state as loaded, which the catalog holds already: nothing unsaved, no step open.
    EditLedger(Edits edits, std::unordered_set<std::string> hiddenPhotoIDs);

    const Edits& edits() const { return m_edits; }
    const std::unordered_set<std::string>& hiddenPhotoIDs() const { return m_hiddenPhotoIDs; }

    /// Gives the photo this entry (a value) or none; false when it held that already.
    bool set(const std::string& photoID, std::optional<PhotoEdit> edit);
    /// The entry an edit is stored as: none for a neutral, undecided one, which leaves the
    /// catalog.
    static std::optional<PhotoEdit> entryOf(const PhotoEdit& edit)
    {
        return edit.hasAnyChange() ? std::optional(edit) : std::nullopt;
    }
    /// False when the ids are those already.
    bool setHiddenPhotoIDs(std::unordered_set<std::string> photoIDs);

    /// What changed since the last call: every entry changed (with its edit now, or none), and
    /// the hidden ids when they changed. Empty when nothing did.
    CatalogWriter::Change takeUnsaved();

    /// Opens a new undo step: from now on the first change of an entry writes down what it held.
    /// Returns what was written down for the step open until now.
    EditsBefore openStep();
    /// No step is open any more (the history was emptied): changes are no longer written down.
    void closeStep();
    /// The open step left every entry as it found it (true without a step).
    bool stepChangedNothing() const;
    /// Takes the open step's changes back; true when an entry changed. The step stays open with
    /// nothing written down.
    bool revertStep();
    /// The step below becomes the open one, with what was written down for it; none: no step.
    void resumeStep(std::optional<EditsBefore> record);

private:
    Edits m_edits;
    std::unordered_set<std::string> m_hiddenPhotoIDs;
    std::unordered_set<std::string> m_unsavedEditIDs;
    bool m_hiddenUnsaved = false;
    std::optional<EditsBefore> m_step;
};

} // namespace norvane
