#pragma once

#include <QObject>

namespace corvanel {

// What the operating system says about appearance: whether it prefers dark colours and whether the
// user asked for reduced motion. CORVANEL_THEME (light or dark) and CORVANEL_REDUCED_MOTION (1 or 0)
// override the system, for tests and screenshots.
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
    void refresh();
    static bool readPrefersDark();
    static bool readReducedMotion();

    bool m_dark = false;
    bool m_reduced = false;
};

} // namespace corvanel
