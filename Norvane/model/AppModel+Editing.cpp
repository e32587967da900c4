/*
 * Stores changes to the adjustments of photos, keeps the undo steps and asks for new preview
 * frames. The direct setters and applyToEdits open a step with pushUndo before they store
 * anything. The slider bindings store without a step, so a drag has to be enclosed by pushUndo and
 * endUndoGroup. An undo step has two halves: a snapshot on m_undoStack with the selection, the
 * hidden ids and perhaps the list, and a record of the former edits. The ledger holds that record
 * for the newest step, and each older snapshot carries its own.
 */
#include "AppModel.h"

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    /// Every number of the edit can be written to the catalog.
    bool isFinite(const PhotoEdit& edit)
    {
        const CropAdjustment& crop = edit.crop;
        for (double value : { edit.exposure, edit.contrast, edit.highlights, edit.shadows,
                 edit.temperature, edit.saturation, edit.tint, edit.vibrance, crop.rotation,
                 crop.scale, crop.vertical, crop.horizontal, crop.offsetX, crop.offsetY }) {
            if (!std::isfinite(value))
                return false;
        }
        // The HSL bands count as well: one non-finite band refuses the whole edit.
        for (const std::vector<double>* list :
            { &edit.hsl.hue, &edit.hsl.saturation, &edit.hsl.luminance }) {
            if (!std::all_of(list->begin(), list->end(), [](double v) { return std::isfinite(v); }))
                return false;
        }
        return true;
    }

} // namespace

void AppModel::updateEdit(
    PhotoEdit edit, const std::string& id, bool renderPreview, bool saveImmediately)
{
    // Refused like a non-finite slider value: the catalog cannot hold it, and storing it would
    // make every later save fail.
    if (!isFinite(edit))
        return;
    // A copy: the caller's text may be a key of the map changed below.
    const std::string photoID = id;
    // An offset means nothing without zoom.
    if (edit.crop.scale <= offsetResetScale) {
        edit.crop.offsetX = 0;
        edit.crop.offsetY = 0;
    }
    // The signal goes out only if the ledger reports a change, while saving and rendering below do
    // not depend on it.
    const bool changed = m_ledger.set(photoID, EditLedger::entryOf(edit));
    if (changed)
        emit editChanged(photoID);

    // Single changes are written at once; a drag, which sends many values, leaves the writing to
    // the timer.
    if (saveImmediately)
        saveNow();
    else
        scheduleSave();

    // Other photos are not on screen, and without a loaded base image there is nothing to render
    // from.
    if (renderPreview && m_selectedPhotoID == photoID && !m_previewRenderer.base().isNull())
        schedulePreviewRender();
}

void AppModel::scheduleSave()
{
    m_saveTimer.start(saveDelay, [this] { saveNow(); });
}

void AppModel::applyToEdits(
    const std::unordered_set<std::string>& targets, const std::function<void(PhotoEdit&)>& change)
{
    // Worked out before anything is stored: the undo step opens only when something changes.
    std::vector<std::pair<std::string, std::optional<PhotoEdit>>> updates;
    for (const std::string& id : targets) {
        if (!isListed(id))
            continue;
        // The original is kept beside the changed copy, so that targets on which the change has no
        // effect can be left out.
        const PhotoEdit current = edit(id);
        PhotoEdit updated = current;
        change(updated);
        if (updated == current)
            continue;
        // Stored directly, not through updateEdit: a crop lands exactly as given. A target
        // that ends neutral and undecided leaves the catalog.
        updates.emplace_back(id, EditLedger::entryOf(updated));
    }
    if (updates.empty())
        return;
    // Must come before the first set: the ledger records former edits for the open step, and
    // without a new one they would be added to the step before.
    pushUndo(false);
    for (auto& [id, updated] : updates)
        m_ledger.set(id, std::move(updated));
    emit editsChanged();
    saveNow();
    if (m_selectedPhotoID && targets.contains(*m_selectedPhotoID))
        schedulePreviewRender();
}

void AppModel::schedulePreviewRender()
{
    // An empty answer means that no new frame loop is to be started from here.
    if (std::optional<uint64_t> loop = m_previewRenderer.requestFrame(m_selectedPhotoID))
        renderNextPreviewFrame(*loop);
}

void AppModel::setAdjustmentValue(double value, const std::string& photoID, EditField field)
{
    // A non-finite value would make every later catalog save fail.
    if (!std::isfinite(value))
        return;
    PhotoEdit current = edit(photoID);
    // A difference no larger than changeThreshold counts as no change, so entering the shown value
    // again adds no undo step.
    if (std::abs(editFieldValue(current, field) - value) <= changeThreshold)
        return;
    pushUndo(false);
    editFieldRef(current, field) = value;
    updateEdit(current, photoID, true, true);
}

ValueBinding AppModel::binding(const std::string& photoID, EditField field)
{
    // The binding may outlive the model. The guarded pointer is then null: reading gives the field
    // of a default edit and writing does nothing.
    QPointer<AppModel> model(this);
    return ValueBinding(
        [model, photoID, field] {
            return editFieldValue(model ? model->edit(photoID) : PhotoEdit(), field);
        },
        [model, photoID, field](double value) {
            if (!model || !std::isfinite(value))
                return;
            // The edit is fetched afresh for each value, so a change made meanwhile to another
            // field is not overwritten.
            PhotoEdit edit = model->edit(photoID);
            editFieldRef(edit, field) = value;
            model->updateEdit(edit, photoID, true, false);
        });
}

ValueBinding AppModel::hslBinding(
    const std::string& photoID, HSLBandComponent component, int64_t band)
{
    QPointer<AppModel> model(this);
    return ValueBinding(
        [model, photoID, component, band]() -> double {
            if (!model)
                return 0;
            const PhotoEdit edit = model->edit(photoID);
            const std::vector<double>& values = hslValues(edit.hsl, component);
            // A band outside the list reads as 0, and the setter below leaves the values alone for
            // it.
            if (band < 0 || band >= static_cast<int64_t>(values.size()))
                return 0;
            return values[static_cast<std::size_t>(band)];
        },
        [model, photoID, component, band](double value) {
            if (!model || !std::isfinite(value))
                return;
            PhotoEdit edit = model->edit(photoID);
            std::vector<double>& values = hslValues(edit.hsl, component);
            if (band >= 0 && band < static_cast<int64_t>(values.size()))
                values[static_cast<std::size_t>(band)] = value;
            model->updateEdit(edit, photoID, true, false);
        });
}

void AppModel::setHSLValue(
    double value, const std::string& photoID, HSLBandComponent component, int64_t band)
{
    if (!std::isfinite(value))
        return;
    PhotoEdit current = edit(photoID);
    // A reference into current: writing through it changes the edit that is handed to updateEdit
    // at the end.
    std::vector<double>& values = hslValues(current.hsl, component);
    if (band < 0 || band >= static_cast<int64_t>(values.size()))
        return;
    // Clamped before the comparison: entering 1.7 for a band already at 1.0 gives 1.0 again, and
    // no undo step is opened.
    const double clamped = std::min(std::max(value, -1.0), 1.0);
    double& stored = values[static_cast<std::size_t>(band)];
    if (std::abs(stored - clamped) <= changeThreshold)
        return;
    pushUndo(false);
    stored = clamped;
    updateEdit(current, photoID, true, true);
}

// Call before the change, since the snapshot takes the state as it is now. includePhotos is for
// steps that alter the photo list; for others the list and luminance are not copied, and undo
// leaves them as they are.
void AppModel::pushUndo(bool includePhotos)
{
    // What the open step changed goes to it, which needs it to step back.
    EditLedger::EditsBefore record = m_ledger.openStep();
    // Opening a step hands back the record of the one before, which is stored in that step's
    // snapshot. With an empty stack there is no step it could belong to.
    if (UndoSnapshot* previous = m_undoStack.top())
        previous->editsBefore = std::move(record);
    UndoSnapshot snapshot;
    snapshot.hiddenPhotoIDs = m_ledger.hiddenPhotoIDs();
    snapshot.selectedPhotoID = m_selectedPhotoID;
    snapshot.selectedPhotoIDs = m_selectedPhotoIDs;
    if (includePhotos) {
        snapshot.photos = m_photos;
        snapshot.luminance = m_luminance;
    }
    m_undoStack.push(std::move(snapshot));
}

void AppModel::endUndoGroup()
{
    // Removes a step in which nothing happened, so that undo does not appear to do nothing. A step
    // with a photo list is kept regardless.
    const UndoSnapshot* top = m_undoStack.top();
    if (top && !top->photos && m_ledger.stepChangedNothing()
        && top->hiddenPhotoIDs == m_ledger.hiddenPhotoIDs()) {
        m_undoStack.dropTop();
        resumeUndoStepBelow();
    }
    // Saves in either case, so that values a binding left to the timer are written when the drag
    // ends.
    saveNow();
}

void AppModel::resumeUndoStepBelow()
{
    // Called once the top step is gone. The record goes from the new top snapshot back to the
    // ledger, which needs it to revert that step or to go on recording for it.
    UndoSnapshot* top = m_undoStack.top();
    if (!top) {
        m_ledger.closeStep();
        return;
    }
    m_ledger.resumeStep(std::move(top->editsBefore));
    top->editsBefore.clear();
}

void AppModel::clearUndoHistory()
{
    // The snapshots and the ledger's record belong together; clearing just one would leave half a
    // step.
    m_undoStack.clear();
    m_ledger.closeStep();
}

void AppModel::undoLastChange()
{
    std::optional<UndoSnapshot> snapshot = m_undoStack.pop();
    if (!snapshot)
        return;
    const bool restoresList = snapshot->photos.has_value();
    if (snapshot->photos)
        assign(m_photos, std::move(*snapshot->photos), &AppModel::photosChanged);
    if (snapshot->luminance)
        assign(m_luminance, std::move(*snapshot->luminance), &AppModel::luminanceChanged);
    // Reverted before resumeUndoStepBelow, which replaces the ledger's record with that of the
    // step below.
    if (m_ledger.revertStep())
        emit editsChanged();
    resumeUndoStepBelow();
    m_ledger.setHiddenPhotoIDs(std::move(snapshot->hiddenPhotoIDs));

    // Worked out after the list and edits are back, but with the present filter, which is not part
    // of a snapshot. Restored ids that it hides are therefore dropped.
    const std::vector<PhotoItem> visible = filteredPhotos();
    std::unordered_set<std::string> visibleIDs;
    for (const PhotoItem& photo : visible)
        visibleIDs.insert(photo.id);
    std::unordered_set<std::string> selection;
    for (const std::string& id : snapshot->selectedPhotoIDs) {
        if (visibleIDs.contains(id))
            selection.insert(id);
    }

    std::optional<std::string> current;
    // The former current photo is preferred, then the first visible photo of the restored
    // selection, then the first visible photo of all.
    if (snapshot->selectedPhotoID && visibleIDs.contains(*snapshot->selectedPhotoID)) {
        current = snapshot->selectedPhotoID;
    } else {
        for (const PhotoItem& photo : visible) {
            if (selection.contains(photo.id)) {
                current = photo.id;
                break;
            }
        }
        if (!current && !visible.empty()) {
            current = visible.front().id;
            selection = { *current };
        }
    }

    if (!current) {
        clearSelection();
    } else {
        // The snapshot may have held a current photo without a set, or a set that is now hidden;
        // the current photo then forms the selection.
        if (selection.empty())
            selection.insert(*current);
        setSelection(std::move(selection));
        // Set directly and not through makePrimary, which returns early for a photo whose preview
        // is loaded and would leave the undone edit on screen.
        assign(m_selectedPhotoID, *current, &AppModel::selectedPhotoIDChanged);
        // Only the edit changed: a new frame of the loaded preview is enough.
        if (!restoresList && m_previewRenderer.basePhotoID() == current
            && !m_previewRenderer.base().isNull())
            schedulePreviewRender();
        else
            loadPreview(*current);
    }

    if (m_folderURL)
        updateRecentFolderCount(*m_folderURL, static_cast<int64_t>(m_photos.size()));
    saveNow();
}

void AppModel::resetCurrentAdjustments()
{
    if (!m_selectedPhotoID)
        return;
    // Copied, so the id stays valid whatever happens to the selection during the calls below.
    const std::string id = *m_selectedPhotoID;
    PhotoEdit current = edit(id);
    if (!current.hasAdjustments())
        return;
    // Comes after the check for adjustments, so resetting an unadjusted photo leaves no empty
    // step.
    pushUndo(false);
    current.resetAdjustments();
    updateEdit(current, id, true, true);
}

} // namespace norvane
