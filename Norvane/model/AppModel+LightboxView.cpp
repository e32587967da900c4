/*
 * Passes the auto-brighten phase to assign along with its change signal.
 */
#include "AppModel.h"

namespace norvane {

void AppModel::setAutoBrightenPhase(AutoBrightenPhase phase)
{
    assign(m_autoBrightenPhase, phase, &AppModel::autoBrightenPhaseChanged);
}

} // namespace norvane
