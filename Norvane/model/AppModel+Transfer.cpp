/*
 * Carries settings onto photos: the suggested exposure, copied adjustments, and the current
 * photo's look for the picked ones. Auto adjust uses a known luminance at once, or measures on the
 * pool and continues on the main thread if the photo is still selected; both ways end in
 * applyExposure. Pasting goes to the effective selection or to a single photo. Where this code
 * edits photos itself, it records the undo state first, and only once there is something to apply.
 */
#include "AppModel.h"

#include "l10n/L10n.h"
#include "model/DarkThreshold.h"

#include <cmath>

namespace norvane {

namespace {

    /// An exposure closer than this to the suggestion counts as already set.
    constexpr double exposureTolerance = 1e-4;

} // namespace

std::vector<PhotoItem> AppModel::pickedPhotos() const
{
    std::vector<PhotoItem> picked;
    for (const PhotoItem& photo : m_photos) {
        if (edit(photo.id).status == PhotoStatus::picked)
            picked.push_back(photo);
    }
    return picked;
}

// Auto adjust.

void AppModel::autoAdjustCurrent()
{
    if (!m_selectedPhotoID)
        return;
    // A selected id may have no listed photo behind it; then there is nothing to adjust.
    std::optional<PhotoItem> photo = selectedPhoto();
    if (!photo)
        return;
    const std::string id = photo->id;

    auto measured = m_luminance.find(id);
    if (measured != m_luminance.end()) {
        // A known luminance needs no background work, so the edit or the toast comes at once.
        const double ev = DarkThreshold::suggestedEV(measured->second);
        if (ev > 0)
            applyExposure(id, ev);
        else
            showToast(L10n::t("这张照片不需要提亮"));
        return;
    }

    // Not measured yet: one measurement of its own, independent of the batch analysis. Its value
    // counts only while the photo is still the current one.
    m_runtime->runInBackground(ModelRuntime::Lane::pool,
        [runtime = m_runtime, model = QPointer<AppModel>(this),
            measure = m_services.averageLuminance, photo = *photo] {
            std::optional<double> value;
            try {
                value = measure(photo.url);
            } catch (...) {
                // An unreadable photo has no value.
            }
            hop(runtime, model, [photo, value](AppModel& self) {
                // Once another photo is selected the value is dropped whole, neither stored nor
                // applied. Going from A to B and back to A before the answer arrives still lets it
                // count.
                if (self.m_selectedPhotoID != photo.id)
                    return;
                if (value) {
                    self.m_luminance[photo.id] = *value;
                    emit self.luminanceChanged();
                    // The cache entry keeps the file's size and modification date beside the
                    // value, as they were when the measurement was asked for; m_luminance holds
                    // the bare value.
                    self.m_luminanceCache[photo.id]
                        = LuminanceEntry { *value, photo.fileSize, photo.modifiedAt };
                    // Saved right away, as no end of a batch run follows that would do it.
                    self.m_luminanceStore.save(self.m_luminanceCache);
                }
                // Called without a value too, so a failed measurement is reported to the user.
                self.applySuggestedExposure(photo.id, value);
            });
        });
}

void AppModel::applySuggestedExposure(const std::string& photoID, std::optional<double> value)
{
    if (!value) {
        showToast(L10n::t("这张照片无法分析亮度"));
        return;
    }
    const double ev = DarkThreshold::suggestedEV(*value);
    // Zero, a negative value and NaN all count as no suggestion.
    if (!(ev > 0)) {
        showToast(L10n::t("这张照片不需要提亮"));
        return;
    }
    applyExposure(photoID, ev);
}

void AppModel::applyExposure(const std::string& photoID, double ev)
{
    PhotoEdit current = edit(photoID);
    // Whatever exposure the photo had: auto adjust sets the suggestion itself.
    if (!(std::abs(current.exposure - ev) > exposureTolerance))
        return;
    pushUndo(false);
    current.exposure = ev;
    updateEdit(current, photoID, true, true);
}

// The adjustments clipboard.

void AppModel::copyAdjustments(const std::string& photoID)
{
    if (!isListed(photoID))
        return;
    PhotoEdit copied = edit(photoID);
    // The clipboard must not carry the picked or rejected mark of the photo it came from.
    copied.status = PhotoStatus::undecided;
    assign(m_copiedEdit, copied, &AppModel::copiedEditChanged);
}

void AppModel::pasteAdjustments()
{
    if (!m_copiedEdit)
        return;
    // A local copy, so the look stays the same for each target even if the clipboard changes while
    // the edits are announced.
    const PhotoEdit copied = *m_copiedEdit;
    applyToEdits(
        effectiveSelectionIDs(), [&copied](PhotoEdit& edit) { edit.copyAdjustments(copied); });
}

void AppModel::pasteAdjustments(const std::string& photoID)
{
    if (!m_copiedEdit || !isListed(photoID))
        return;
    const PhotoEdit current = edit(photoID);
    PhotoEdit updated = current;
    updated.copyAdjustments(*m_copiedEdit);
    // Pasting what the photo already has would leave an undo step that undoes nothing.
    if (updated == current)
        return;
    pushUndo(false);
    updateEdit(updated, photoID, true, true);
}

void AppModel::pasteAdjustmentsForPhoto(const std::string& photoID)
{
    if (!isListed(photoID))
        return;
    // A photo inside the selection stands for the whole selection, another one only for itself.
    // With A and B selected, pasting on A changes both, and pasting on C changes C alone.
    if (m_selectedPhotoIDs.contains(photoID) || m_selectedPhotoID == photoID)
        pasteAdjustments();
    else
        pasteAdjustments(photoID);
}

void AppModel::revealPhoto(const std::string& photoID)
{
    for (const PhotoItem& photo : m_photos) {
        if (photo.id == photoID) {
            m_platform->revealInFileManager({ photo.url });
            return;
        }
    }
}

void AppModel::applyCurrentAdjustmentsToPicked()
{
    if (!m_selectedPhotoID)
        return;
    const std::string currentID = *m_selectedPhotoID;
    // Copied before the loop, since the current photo may be picked as well and is then written to
    // like the others.
    const PhotoEdit source = edit(currentID);
    const std::vector<PhotoItem> targets = pickedPhotos();
    if (targets.empty()) {
        setAlert(AppAlert(
            L10n::t("还没有已选照片"), L10n::t("请先按 1 或右上角按钮把照片标记为「已选」。")));
        return;
    }

    pushUndo(false);
    bool changed = false;
    bool currentIsTarget = false;
    for (const PhotoItem& photo : targets) {
        PhotoEdit updated = edit(photo.id);
        updated.copyAdjustments(source);
        // A picked edit always has a change, so it is always stored.
        changed = m_ledger.set(photo.id, std::move(updated)) || changed;
        currentIsTarget = currentIsTarget || photo.id == currentID;
    }
    if (changed)
        emit editsChanged();
    scheduleSave();
    // The preview shows the current photo, so it needs a new render only if that photo was among
    // the targets.
    if (currentIsTarget)
        schedulePreviewRender();
    // The number covers the picked photos, changed or not: with three picked, the current one
    // among them, it says 3.
    setAlert(AppAlert(L10n::t("已同步到已选照片"),
        L10n::format(
            "当前设置已应用到 %@ 张标记为「已选」的照片。", { std::to_string(targets.size()) })));
}

} // namespace norvane
