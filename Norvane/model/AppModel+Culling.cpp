/*
 * Works out which photos the current filter shows and what marking, clicking, keyboard moves and
 * deleting do to the selection. The selection has two parts that must agree: a set of ids, and one
 * current photo whose preview is shown. Handlers write the set with setSelection, then the current
 * photo with makePrimary, or empty both with clearSelection. A change of marks or a removal from
 * the list opens an undo step before it touches the ledger or the list, while deleting files
 * clears the undo history instead. After such a change the visible list is worked out again and
 * the selection is moved onto photos still in it.
 */
#include "AppModel.h"

#include "l10n/ErrorText.h"
#include "l10n/L10n.h"
#include "model/PhotoFilterEvaluator.h"

#include <algorithm>

namespace norvane {

namespace {

    // Gives nothing both for a missing id and for an id that is not in the list, so callers treat
    // "no current photo" and "current photo filtered out" alike.
    std::optional<std::size_t> indexOf(
        const std::vector<PhotoItem>& photos, const std::optional<std::string>& id)
    {
        if (!id)
            return std::nullopt;
        for (std::size_t i = 0; i < photos.size(); ++i) {
            if (photos[i].id == *id)
                return i;
        }
        return std::nullopt;
    }

    std::unordered_set<std::string> idsOf(const std::vector<PhotoItem>& photos)
    {
        std::unordered_set<std::string> ids;
        ids.reserve(photos.size());
        for (const PhotoItem& photo : photos)
            ids.insert(photo.id);
        return ids;
    }

} // namespace

// Derived values.

PhotoEdit AppModel::edit(const std::string& photoID) const
{
    // A photo without a ledger entry reads as a default PhotoEdit. The result is a copy: changing
    // it stores nothing until it goes back through updateEdit or the ledger.
    auto entry = m_ledger.edits().find(photoID);
    return entry == m_ledger.edits().end() ? PhotoEdit() : entry->second;
}

bool AppModel::passesFilter(const PhotoItem& photo, PhotoFilter filter) const
{
    // The luminance stays empty for a photo that has not been measured, so the evaluator can tell
    // "unknown" from a measured value of zero.
    auto measured = m_luminance.find(photo.id);
    std::optional<double> luminance;
    if (measured != m_luminance.end())
        luminance = measured->second;
    auto stored = m_ledger.edits().find(photo.id);
    return PhotoFilterEvaluator::matches(
        filter, stored == m_ledger.edits().end() ? PhotoEdit() : stored->second, luminance);
}

int64_t AppModel::count(PhotoFilter filter) const
{
    return std::count_if(m_photos.begin(), m_photos.end(),
        [this, filter](const PhotoItem& photo) { return passesFilter(photo, filter); });
}

// Stops at the first match, unlike count(), which walks the whole list.
bool AppModel::hasAny(PhotoFilter filter) const
{
    return std::any_of(m_photos.begin(), m_photos.end(),
        [this, filter](const PhotoItem& photo) { return passesFilter(photo, filter); });
}

// Keeps the order of m_photos. The result is a snapshot that depends on the filter, the marks and
// the luminance, so it has to be fetched again after any of them changes; positions in it are not
// positions in m_photos.
std::vector<PhotoItem> AppModel::filteredPhotos() const
{
    std::vector<PhotoItem> visible;
    for (const PhotoItem& photo : m_photos) {
        if (passesFilter(photo, m_filter))
            visible.push_back(photo);
    }
    return visible;
}

// Looks at the whole list, whatever the filter hides.
bool AppModel::isListed(const std::string& photoID) const
{
    return std::any_of(m_photos.begin(), m_photos.end(),
        [&photoID](const PhotoItem& photo) { return photo.id == photoID; });
}

std::optional<PhotoItem> AppModel::selectedPhoto() const
{
    if (std::optional<std::size_t> index = indexOf(m_photos, m_selectedPhotoID))
        return m_photos[*index];
    return std::nullopt;
}

// The position counts from 1 in the unfiltered list, so the first photo gives 1; 0 means that
// there is no current photo or that it is not listed.
int64_t AppModel::selectedPhotoIndex() const
{
    std::optional<std::size_t> index = indexOf(m_photos, m_selectedPhotoID);
    return index ? static_cast<int64_t>(*index) + 1 : 0;
}

// Follows the same rule as effectiveSelectionIDs(): the set wins, and a current photo without a
// set counts as one.
int64_t AppModel::selectedCount() const
{
    if (!m_selectedPhotoIDs.empty())
        return static_cast<int64_t>(m_selectedPhotoIDs.size());
    return m_selectedPhotoID ? 1 : 0;
}

// The photos an action applies to. The current photo stands in only when the set is empty; it is
// not added to a set that lacks it.
std::unordered_set<std::string> AppModel::effectiveSelectionIDs() const
{
    if (!m_selectedPhotoIDs.empty())
        return m_selectedPhotoIDs;
    if (m_selectedPhotoID)
        return { *m_selectedPhotoID };
    return {};
}

// Nothing means either an empty selection or mixed marks: with one photo picked and another
// rejected, the second one visited ends the search.
std::optional<PhotoStatus> AppModel::selectedCommonStatus() const
{
    std::optional<PhotoStatus> common;
    for (const std::string& id : effectiveSelectionIDs()) {
        PhotoStatus status = edit(id).status;
        if (common && *common != status)
            return std::nullopt;
        common = status;
    }
    return common;
}

std::unordered_set<std::string> AppModel::rejectedSelectionIDs() const
{
    std::unordered_set<std::string> rejected;
    for (const std::string& id : effectiveSelectionIDs()) {
        if (edit(id).status == PhotoStatus::rejected)
            rejected.insert(id);
    }
    return rejected;
}

// Keeping the current photo.

void AppModel::setSelection(std::unordered_set<std::string> photoIDs)
{
    // Replaces the set only. A caller that drops the current photo from it must follow with
    // makePrimary or clearSelection, or the preview keeps showing a photo outside the selection.
    assign(m_selectedPhotoIDs, std::move(photoIDs), &AppModel::selectedPhotoIDsChanged);
}

void AppModel::makePrimary(const std::string& photoID)
{
    // The same photo is not loaded again while its preview is there or on its way. With neither,
    // for instance after a load that brought no image, the call goes on and loads it.
    if (m_selectedPhotoID == photoID && (!m_previewImage.isNull() || m_isPreviewLoading))
        return;
    assign(m_selectedPhotoID, photoID, &AppModel::selectedPhotoIDChanged);
    loadPreview(photoID);
}

void AppModel::clearSelection()
{
    assign(m_selectedPhotoID, std::nullopt, &AppModel::selectedPhotoIDChanged);
    setSelection({});
    // The load is cancelled along with the renderer and the images, so that nothing of the former
    // photo stays behind; the loading flag is lowered here as no load is left to do it.
    cancelPreviewLoad();
    resetPreviewRenderer();
    clearPreviewImages();
    assign(m_isPreviewLoading, false, &AppModel::isPreviewLoadingChanged);
}

// Marking.

void AppModel::setStatus(PhotoStatus status)
{
    // A copy, because the selection is replaced further down while the marked ids are still
    // needed.
    const std::unordered_set<std::string> targets = effectiveSelectionIDs();
    if (targets.empty())
        return;
    // Pressing the key of a mark that all targets already have adds no empty undo step and saves
    // nothing.
    if (std::all_of(targets.begin(), targets.end(),
            [&](const std::string& id) { return edit(id).status == status; }))
        return;

    // Both lines must come before the marks change: the undo step records the edits and selection
    // as they were, and the old position is lost once the filter drops the photo.
    pushUndo(false);
    const std::optional<std::size_t> oldPosition = indexOf(filteredPhotos(), m_selectedPhotoID);

    bool changed = false;
    for (const std::string& id : targets) {
        PhotoEdit marked = edit(id);
        marked.status = status;
        // The call stands left of the ||, so it runs for every target; the other way round, the
        // first change would short-circuit the rest.
        changed = m_ledger.set(id, EditLedger::entryOf(marked)) || changed;
    }
    if (changed)
        emit editsChanged();
    saveNow();

    const std::vector<PhotoItem> visible = filteredPhotos();
    std::unordered_set<std::string> remaining;
    for (const PhotoItem& photo : visible) {
        if (targets.contains(photo.id))
            remaining.insert(photo.id);
    }
    // The current photo is still visible: it stays with its preview, and the set shrinks to the
    // marked photos that the filter still shows.
    if (m_selectedPhotoID && remaining.contains(*m_selectedPhotoID)) {
        setSelection(std::move(remaining));
        return;
    }
    // The current photo is gone but other marked ones remain. The visible list is walked because
    // the set has no order, which makes the first one in the grid current.
    if (!remaining.empty()) {
        setSelection(remaining);
        for (const PhotoItem& photo : visible) {
            if (remaining.contains(photo.id)) {
                makePrimary(photo.id);
                return;
            }
        }
    }
    // The position is held inside the shorter list: if the last of five photos (index 4) leaves,
    // four remain and min(4, 3) selects the new last one. Without an old position the first photo
    // is taken.
    if (!visible.empty()) {
        // The marked photo has left the list, so the photo at its old place is the one after it.
        std::size_t position = oldPosition ? std::min(*oldPosition, visible.size() - 1) : 0;
        setSelection({ visible[position].id });
        makePrimary(visible[position].id);
        return;
    }
    clearSelection();
}

// Clicks and the marquee.

void AppModel::handlePhotoClick(const std::string& photoID, bool extendingSelection)
{
    if (!isListed(photoID))
        return;
    if (!extendingSelection) {
        setSelection({ photoID });
        makePrimary(photoID);
        return;
    }
    // An extending click toggles: a photo outside the set joins it and becomes current, one inside
    // leaves it.
    std::unordered_set<std::string> selection = m_selectedPhotoIDs;
    if (!selection.contains(photoID)) {
        selection.insert(photoID);
        setSelection(std::move(selection));
        makePrimary(photoID);
        return;
    }
    selection.erase(photoID);
    setSelection(selection);
    // Taking out a photo that is not current leaves the preview as it is. Otherwise the first
    // visible photo of the remaining set takes over.
    if (m_selectedPhotoID != photoID)
        return;
    for (const PhotoItem& photo : filteredPhotos()) {
        if (selection.contains(photo.id)) {
            makePrimary(photo.id);
            return;
        }
    }
    // Reached when nothing of the remaining set is visible, which includes an empty set.
    clearSelection();
}

void AppModel::selectAllVisible()
{
    const std::vector<PhotoItem> visible = filteredPhotos();
    if (visible.empty()) {
        clearSelection();
        return;
    }
    std::unordered_set<std::string> ids = idsOf(visible);
    // Read before the ids are moved away in the next line. A current photo that is visible stays
    // current, so selecting all does not switch the preview.
    const bool currentVisible = m_selectedPhotoID && ids.contains(*m_selectedPhotoID);
    setSelection(std::move(ids));
    if (!currentVisible)
        makePrimary(visible.front().id);
}

void AppModel::selectPhotosInMarquee(
    const std::unordered_set<std::string>& photoIDs, bool extendingSelection)
{
    // Only visible photos count, even if the caller passes other ids. When extending, the earlier
    // selection is joined in, again without the photos that the filter hides.
    const std::vector<PhotoItem> visible = filteredPhotos();
    std::unordered_set<std::string> hits;
    for (const PhotoItem& photo : visible) {
        if (photoIDs.contains(photo.id)
            || (extendingSelection && m_selectedPhotoIDs.contains(photo.id)))
            hits.insert(photo.id);
    }
    // An empty marquee clears the selection, unless it was meant to extend it; then everything
    // stays.
    if (hits.empty()) {
        if (!extendingSelection)
            clearSelection();
        return;
    }
    const bool currentHit = m_selectedPhotoID && hits.contains(*m_selectedPhotoID);
    setSelection(hits);
    if (currentHit)
        return;
    for (const PhotoItem& photo : visible) {
        if (hits.contains(photo.id)) {
            makePrimary(photo.id);
            return;
        }
    }
}

// Keyboard moves.

void AppModel::moveCurrentPhoto(const std::function<int64_t(int64_t index, int64_t last)>& target)
{
    // Finds the current photo in the visible list and asks target for the new index. target must
    // answer within 0 to last, since the result is used as an index unchecked. Without a visible
    // current photo the move goes to the first one and target is not asked. A move that happens
    // reduces the selection to a single photo.
    const std::vector<PhotoItem> visible = filteredPhotos();
    if (visible.empty())
        return;
    std::size_t next = 0;
    if (std::optional<std::size_t> index = indexOf(visible, m_selectedPhotoID)) {
        const int64_t i = static_cast<int64_t>(*index);
        const int64_t moved = target(i, static_cast<int64_t>(visible.size()) - 1);
        // Holding a key at either end of the list does no work.
        if (moved == i)
            return;
        next = static_cast<std::size_t>(moved);
    }
    setSelection({ visible[next].id });
    makePrimary(visible[next].id);
}

void AppModel::moveSelection(int64_t step)
{
    moveCurrentPhoto(
        [step](int64_t i, int64_t last) { return std::clamp(i + step, int64_t(0), last); });
}

void AppModel::moveSelectionByRow(int64_t rows)
{
    // The arithmetic takes the grid to be four photos wide. With ten photos (last = 9), moving
    // down from index 7 aims at row 2, column 3, which is 11 and is held at 9. Moving up from
    // index 2 stays in row 0 and gives 2 again, so nothing happens.
    constexpr int64_t columns = 4;
    moveCurrentPhoto([rows](int64_t i, int64_t last) {
        // A short last row: moving down from a column it lacks lands on the last photo.
        const int64_t row = std::min(std::max(i / columns + rows, int64_t(0)), last / columns);
        return std::min(row * columns + i % columns, last);
    });
}

void AppModel::setFilter(PhotoFilter filter)
{
    // Must come first, as filteredPhotos() reads m_filter.
    assign(m_filter, filter, &AppModel::filterChanged);
    const std::vector<PhotoItem> visible = filteredPhotos();
    std::unordered_set<std::string> kept;
    for (const PhotoItem& photo : visible) {
        if (m_selectedPhotoIDs.contains(photo.id))
            kept.insert(photo.id);
    }
    // Selected photos that the new filter hides are dropped from the set, so later actions do not
    // reach photos out of sight. The current photo stays only if it is among the kept ones.
    setSelection(kept);
    if (m_selectedPhotoID && kept.contains(*m_selectedPhotoID))
        return;
    for (const PhotoItem& photo : visible) {
        if (kept.contains(photo.id)) {
            makePrimary(photo.id);
            return;
        }
    }
    // Nothing selected is visible any more, so the first visible photo is taken.
    if (!visible.empty()) {
        setSelection({ visible.front().id });
        makePrimary(visible.front().id);
        return;
    }
    clearSelection();
}

// Deleting.

void AppModel::requestDeleteRejected()
{
    if (isExporting())
        return;
    // Only the rejected photos of the selection become targets; selected photos with another mark
    // are left out. Nothing is deleted here: deleteSelectedRejected() does it once the user has
    // chosen how.
    std::unordered_set<std::string> rejected = rejectedSelectionIDs();
    if (rejected.empty()) {
        setAlert(AppAlert(L10n::t("没有选中的废片"),
            L10n::t("先按 3 把要清理的照片标记为废片，或在「废片」筛选里选中它们。")));
        return;
    }
    // The targets and the mode are stored before the flag that shows the dialog, so whatever
    // reacts to the flag finds both in place.
    assign(m_deleteTargetIDs, std::move(rejected), &AppModel::deleteTargetIDsChanged);
    assign(m_deleteDialogMode, DeleteDialogMode::rejectedSelection,
        &AppModel::deleteDialogModeChanged);
    assign(m_showDeleteOptions, true, &AppModel::showDeleteOptionsChanged);
}

// Takes any listed photo, whatever its mark and whether or not it is selected.
void AppModel::requestDeletePhoto(const std::string& photoID)
{
    if (isExporting() || !isListed(photoID))
        return;
    assign(m_deleteTargetIDs, std::unordered_set<std::string> { photoID },
        &AppModel::deleteTargetIDsChanged);
    assign(m_deleteDialogMode, DeleteDialogMode::directPhoto, &AppModel::deleteDialogModeChanged);
    assign(m_showDeleteOptions, true, &AppModel::showDeleteOptionsChanged);
}

void AppModel::deleteSelectedRejected(bool permanently)
{
    // Copied and then cleared at once, so a second call finds no targets and returns.
    const std::unordered_set<std::string> targets = m_deleteTargetIDs;
    assign(m_showDeleteOptions, false, &AppModel::showDeleteOptionsChanged);
    assign(m_deleteTargetIDs, std::unordered_set<std::string>(), &AppModel::deleteTargetIDsChanged);
    if (targets.empty())
        return;

    // Only hides the photos; their files stay on disk. The step is pushed with the photo list and
    // luminance, before the hidden ids and the list change, because undo puts all of them back.
    if (!permanently) {
        pushUndo(true);
        std::unordered_set<std::string> hidden = m_ledger.hiddenPhotoIDs();
        hidden.insert(targets.begin(), targets.end());
        m_ledger.setHiddenPhotoIDs(std::move(hidden));
        removePhotosFromLibrary(targets);
        if (m_folderURL)
            updateRecentFolderCount(*m_folderURL, static_cast<int64_t>(m_photos.size()));
        saveNow();
        return;
    }

    // Visited in list order, so the first failure named is the first in the grid.
    std::unordered_set<std::string> deleted;
    struct Failure {
        std::string name;
        std::string message;
    };
    // Each failure is kept with its reason and the loop goes on, so one file that cannot be
    // removed does not stop the others.
    std::vector<Failure> failures;
    const std::vector<PhotoItem> photos = m_photos;
    for (const PhotoItem& photo : photos) {
        if (!targets.contains(photo.id))
            continue;
        try {
            m_services.removeFile(photo.url);
            deleted.insert(photo.id);
        } catch (const std::exception& error) {
            failures.push_back({ photo.name, errorReason(error) });
        }
    }

    // The files are gone, so earlier steps, which could bring their entries back, are dropped.
    // Only ids that were really deleted leave the hidden set and the library; failed ones keep
    // their place and edits.
    if (!deleted.empty()) {
        clearUndoHistory();
        std::unordered_set<std::string> hidden = m_ledger.hiddenPhotoIDs();
        for (const std::string& id : deleted)
            hidden.erase(id);
        m_ledger.setHiddenPhotoIDs(std::move(hidden));
        removePhotosFromLibrary(deleted);
        if (m_folderURL)
            updateRecentFolderCount(*m_folderURL, static_cast<int64_t>(m_photos.size()));
        saveNow();
    }

    if (failures.empty())
        return;
    // With three targets and one failure the text gets 2 and 1. If nothing was deleted, the first
    // failure is named with its reason instead.
    if (!deleted.empty()) {
        setAlert(AppAlert(L10n::t("部分删除成功"),
            L10n::format("已从硬盘删除 %@ 张，%@ 张失败。失败的照片仍保留在程序中。",
                { std::to_string(deleted.size()), std::to_string(failures.size()) })));
    } else {
        setAlert(AppAlert(L10n::t("删除失败"),
            L10n::format("%@ 张照片没有删除成功。第一个错误：%@：%@",
                { std::to_string(failures.size()), failures.front().name,
                    failures.front().message })));
    }
}

// Takes the photos out of the list, the edits, the luminance and the selection, then finds a new
// current photo if needed. Hidden ids, undo and saving are left to the caller.
void AppModel::removePhotosFromLibrary(const std::unordered_set<std::string>& photoIDs)
{
    if (photoIDs.empty())
        return;
    // Read while the photos are still listed; afterwards the place of a removed current photo
    // could not be found.
    const std::size_t oldPosition = indexOf(filteredPhotos(), m_selectedPhotoID).value_or(0);

    std::vector<PhotoItem> photos = m_photos;
    std::erase_if(photos, [&](const PhotoItem& photo) { return photoIDs.contains(photo.id); });
    assign(m_photos, std::move(photos), &AppModel::photosChanged);

    std::unordered_map<std::string, double> luminance = m_luminance;
    std::unordered_set<std::string> selection = m_selectedPhotoIDs;
    bool editsRemoved = false;
    for (const std::string& id : photoIDs) {
        // An empty entry removes the stored edit. As in setStatus, the call stands left of the ||
        // so that it runs for each id.
        editsRemoved = m_ledger.set(id, std::nullopt) || editsRemoved;
        luminance.erase(id);
        selection.erase(id);
    }
    if (editsRemoved)
        emit editsChanged();
    assign(m_luminance, std::move(luminance), &AppModel::luminanceChanged);

    // The current photo survives: it is put into the set, and its preview is not loaded again.
    if (m_selectedPhotoID && !photoIDs.contains(*m_selectedPhotoID)
        && isListed(*m_selectedPhotoID)) {
        selection.insert(*m_selectedPhotoID);
        setSelection(std::move(selection));
        return;
    }
    setSelection(selection);

    const std::vector<PhotoItem> visible = filteredPhotos();
    if (visible.empty()) {
        clearSelection();
        return;
    }
    std::unordered_set<std::string> visibleSelected;
    std::optional<std::string> first;
    for (const PhotoItem& photo : visible) {
        if (selection.contains(photo.id)) {
            visibleSelected.insert(photo.id);
            if (!first)
                first = photo.id;
        }
    }
    // Selected photos that remain visible take precedence over the neighbour of the removed one.
    if (first) {
        setSelection(std::move(visibleSelected));
        makePrimary(*first);
        return;
    }
    // If the last of three photos (index 2) is removed, min(2, 1) selects the new last one.
    const std::size_t position = std::min(oldPosition, visible.size() - 1);
    setSelection({ visible[position].id });
    makePrimary(visible[position].id);
}

// Keys.

bool AppModel::keysBlocked() const
{
    // Only the cards that take typing or a decision about the photos hold the keys; the
    // settings, the About panel, the progress card and the cancel confirmation leave them to the
    // grid. The alert is a modal window of its own.
    return m_showAutoBrightenConfirm || m_showDeleteOptions || m_showExportPanel || m_presetPrompt
        || m_alert || m_platform->hasModalWindow() || m_platform->isTextInputFocused();
}

bool AppModel::handleKeyEvent(const KeyPress& key)
{
    // The result tells the caller whether the key was taken; false leaves it to others, such as a
    // text field that has the focus.
    if (keysBlocked())
        return false;
    if (key.command) {
        if (!key.isCommandOnly())
            return false;
        switch (key.keyCode) {
        case KeyPress::a:
            selectAllVisible();
            return true;
        // Counts as taken even with nothing to undo, whereas copy and paste hand the key back when
        // they have nothing to work on.
        case KeyPress::z:
            undoLastChange();
            return true;
        case KeyPress::c:
            if (!m_selectedPhotoID)
                return false;
            copyAdjustments(*m_selectedPhotoID);
            return true;
        case KeyPress::v:
            if (!m_selectedPhotoID || !m_copiedEdit)
                return false;
            pasteAdjustments();
            return true;
        default:
            return false;
        }
    }
    if (!key.isPlain())
        return false;
    switch (key.keyCode) {
    case KeyPress::digit1:
    case KeyPress::keypad1:
    case KeyPress::p:
        // Acts on the whole effective selection, not just on the current photo.
        setStatus(PhotoStatus::picked);
        return true;
    case KeyPress::digit2:
    case KeyPress::keypad2:
    case KeyPress::u:
        setStatus(PhotoStatus::undecided);
        return true;
    case KeyPress::digit3:
    case KeyPress::keypad3:
    case KeyPress::x:
        setStatus(PhotoStatus::rejected);
        return true;
    case KeyPress::backspace:
    case KeyPress::forwardDelete:
        requestDeleteRejected();
        return true;
    case KeyPress::leftArrow:
        // The arrows count as taken even when the move ends where it began.
        moveSelection(-1);
        return true;
    case KeyPress::rightArrow:
        moveSelection(1);
        return true;
    case KeyPress::downArrow:
        moveSelectionByRow(1);
        return true;
    case KeyPress::upArrow:
        moveSelectionByRow(-1);
        return true;
    default:
        return false;
    }
}

} // namespace norvane
