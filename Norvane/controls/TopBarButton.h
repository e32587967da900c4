#pragma once

#include "LabelButton.h"

namespace norvane {

/// The ordinary labelled button of the top bar; prominent draws it on the accent.
/// Disabled: drawn at 0.38 and refuses clicks. Main thread.
class TopBarButton : public LabelButton {
    Q_OBJECT
public:
    TopBarButton(const QString& title, const QString& icon, bool isProminent, bool isDisabled,
        std::function<void()> action, QWidget* parent = nullptr);

    void setProminent(bool isProminent);
    bool isProminent() const { return m_isProminent; }

    LabelStyle labelStyle() const override;

private:
    bool m_isProminent;
};

} // namespace norvane
