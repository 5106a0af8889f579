#pragma once

#include <QObject>

namespace corvanel {

// What the operating system says about appearance: whether it prefers dark colours and whether the
// user asked for reduced motion. CORVANEL_THEME (light or dark) and CORVANEL_REDUCED_MOTION (1 or 0)
// override the system, for tests and screenshots. The desktop portal answers after start; until then
// both are false, and the change signals tell when its answer arrives.
class SystemAppearance : public QObject
{
    Q_OBJECT

public:
    static SystemAppearance *instance();

    bool prefersDark() const { return m_dark; }
    bool reducedMotion() const { return m_reduced; }

Q_SIGNALS:
    void prefersDarkChanged();
    void reducedMotionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SystemAppearance(QObject *parent);
    // Reads what the system says now; where the answer comes later, it is applied when it comes.
    void refresh();
    void readPrefersDark();
    void readReducedMotion();
    void setPrefersDark(bool dark);
    void setReducedMotion(bool reduced);

    bool m_dark = false;
    bool m_reduced = false;
};

} // namespace corvanel
