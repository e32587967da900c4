/*
 * Turns an error code into interface-language text once, at construction, and hands it to the base
 * class beside the stored code.
 */
#include "presets/XMPPresetError.h"

#include "l10n/L10n.h"

namespace norvane {

namespace {

    std::string messageFor(XMPPresetError::Code code)
    {
        switch (code) {
        case XMPPresetError::Code::notAPreset:
            break;
        }
        return L10n::t("这个 XMP 文件里没有可导入的光线或色彩设置。");
    }

} // namespace

XMPPresetError::XMPPresetError(Code code)
    : Error(messageFor(code))
    , m_code(code)
{
}

} // namespace norvane
