/*
 * Keeps the stored edits next to two records of change: the ids that the next save must hand over,
 * and what each entry held when the open undo step began. Entries change only in set(), which
 * fills both records before it touches the map. takeUnsaved() empties the first record, while
 * openStep(), revertStep() and resumeStep() move the second one in and out.
 */
#include "EditLedger.h"

#include <utility>

namespace norvane {

EditLedger::EditLedger(Edits edits, std::unordered_set<std::string> hiddenPhotoIDs)
    : m_edits(std::move(edits))
    , m_hiddenPhotoIDs(std::move(hiddenPhotoIDs))
{
}

bool EditLedger::set(const std::string& photoID, std::optional<PhotoEdit> edit)
{
    auto entry = m_edits.find(photoID);
    // Past this return a missing entry means that edit holds a value, which the dereference on
    // insertion relies on.
    if (entry == m_edits.end() ? !edit : edit && entry->second == *edit)
        return false;
    // Written down before the entry changes: the caller's id may be the entry's own key.
    m_unsavedEditIDs.insert(photoID);
    bool firstInStep = false;
    std::optional<PhotoEdit>* before = nullptr;
    if (m_step) {
        // Only the first change of the step: what the entry held when the step began.
        auto [recorded, inserted] = m_step->try_emplace(photoID);
        firstInStep = inserted;
        before = &recorded->second;
    }
    // The step's record for a new entry stays empty, which is how a revert knows to erase it.
    if (entry == m_edits.end()) {
        m_edits.emplace(photoID, std::move(*edit));
        return true;
    }
    if (firstInStep)
        *before = std::move(entry->second);
    if (edit)
        entry->second = std::move(*edit);
    else
        m_edits.erase(entry);
    return true;
}

bool EditLedger::setHiddenPhotoIDs(std::unordered_set<std::string> photoIDs)
{
    if (photoIDs == m_hiddenPhotoIDs)
        return false;
    m_hiddenPhotoIDs = std::move(photoIDs);
    m_hiddenUnsaved = true;
    return true;
}

CatalogWriter::Change EditLedger::takeUnsaved()
{
    CatalogWriter::Change change;
    change.edits.reserve(m_unsavedEditIDs.size());
    for (const std::string& id : m_unsavedEditIDs) {
        auto entry = m_edits.find(id);
        if (entry == m_edits.end())
            change.edits.emplace_back(id, std::nullopt);
        else
            change.edits.emplace_back(id, entry->second);
    }
    m_unsavedEditIDs.clear();
    if (m_hiddenUnsaved)
        change.hiddenPhotoIDs = m_hiddenPhotoIDs;
    m_hiddenUnsaved = false;
    return change;
}

EditLedger::EditsBefore EditLedger::openStep()
{
    EditsBefore previous = m_step ? std::move(*m_step) : EditsBefore();
    m_step.emplace();
    return previous;
}

void EditLedger::closeStep() { m_step.reset(); }

bool EditLedger::stepChangedNothing() const
{
    if (!m_step)
        return true;
    for (const auto& [id, before] : *m_step) {
        auto entry = m_edits.find(id);
        // Compares values, not the mere presence of a record: an exposure moved from 0 to 1 and
        // back to 0 counts as unchanged.
        const bool same = entry == m_edits.end() ? !before : before && *before == entry->second;
        if (!same)
            return false;
    }
    return true;
}

bool EditLedger::revertStep()
{
    if (!m_step)
        return false;
    EditsBefore record = std::move(*m_step);
    // Not written down again: the step is being taken back, not added to.
    m_step.reset();
    bool changed = false;
    // set() stands first so that || cannot skip it once something has changed. It marks the ids
    // unsaved again, so the next save carries the restored values.
    for (auto& [id, before] : record)
        changed = set(id, std::move(before)) || changed;
    m_step.emplace();
    return changed;
}

void EditLedger::resumeStep(std::optional<EditsBefore> record) { m_step = std::move(record); }

} // namespace norvane
